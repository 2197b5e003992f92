// Rules of the Tools tab's panels that do not depend on drawing: the sound panel's merge of a
// poll with the control under the pointer, the mirror's failure texts and the timer presets.
import type { MixerSnapshot } from "./island_types";

export const TIMER_PRESETS = [1, 3, 5, 10, 15, 25, 45, 60] as const;

export function preset_label(minutes: number): string {
  return minutes === 60 ? "1 h" : `${minutes} min`;
}

// "brightness", an app's id, or nothing.
export type DraggedControl = string | null;

// A poll's answer as the panel shows it: while a control is dragged, that control keeps the
// value under the pointer, so the answer never throws the slider back.
export function merge_mixer_reply(
  current: MixerSnapshot | null,
  reply: MixerSnapshot,
  dragged: DraggedControl,
): MixerSnapshot {
  if (dragged === null || current === null) return reply;
  if (dragged === "brightness") return { apps: reply.apps, brightness: current.brightness };
  const held = current.apps.find((app) => app.id === dragged);
  return {
    apps: reply.apps.map((app) => (held && app.id === held.id ? held : app)),
    brightness: reply.brightness,
  };
}

export const MIRROR_NO_CAMERA = "No camera found.";
export const MIRROR_NOT_ALLOWED = "Camera access is off. Check that your user account may use the camera.";
export const MIRROR_BUSY = "The camera is busy or couldn't start.";

// The mirror asks only for ideal sizes, which any camera meets: a web view with no camera at all
// rejects with OverconstrainedError.
export function mirror_failure_text(name: string | undefined): string {
  if (name === "NotFoundError" || name === "OverconstrainedError") return MIRROR_NO_CAMERA;
  if (name === "NotAllowedError") return MIRROR_NOT_ALLOWED;
  return MIRROR_BUSY;
}

// The filled share of a usage bar and its colour class.
export function usage_bar(value: number): { width: number; level: "" | " mid" | " high" } {
  const width = Math.min(100, Math.max(0, Number.isFinite(value) ? value : 0));
  return { width, level: value >= 90 ? " high" : value >= 70 ? " mid" : "" };
}
