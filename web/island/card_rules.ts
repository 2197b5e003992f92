// The rules behind the cards' small parts: which trailing element a card shows and how its icon
// is drawn. The views only render what these return.
import { format_countdown, format_elapsed, percent_text } from "../shared/format";
import { countdown_seconds, elapsed_seconds, type TickPlan } from "../shared/ticks";
import type { Activity, ActivityState } from "./island_types";

export type Trailing =
  | { kind: "equaliser"; playing: boolean }
  | { kind: "text"; text: string }
  | { kind: "ring"; value: number | null }
  | { kind: "check" }
  | { kind: "cross" }
  | { kind: "bell"; state: ActivityState }
  | { kind: "none" };

function present(x: number | null | undefined): x is number {
  return typeof x === "number" && Number.isFinite(x);
}

export function trailing_info(a: Activity, now: number, compact: boolean): Trailing {
  if (a.template === "media") return { kind: "equaliser", playing: a.media?.playing === true };
  if (a.template === "countdown" && present(a.ends_at)) return { kind: "text", text: format_countdown(a.ends_at, now) };
  if (a.template === "progress") {
    if (compact) return { kind: "ring", value: present(a.progress) ? a.progress : null };
    return present(a.progress) ? { kind: "text", text: percent_text(a.progress) } : { kind: "none" };
  }
  if (a.state === "success") return { kind: "check" };
  if (a.state === "error" && a.template !== "status") return { kind: "cross" };
  if (a.template === "alert") return { kind: "bell", state: a.state };
  if (present(a.started_at)) return { kind: "text", text: format_elapsed(now - a.started_at) };
  return { kind: "none" };
}

// When the trailing text of `trailing_info` changes: a countdown every second until it ends,
// elapsed time every second from its start; every other trailing element stands still.
export function trailing_tick_plan(a: Activity): TickPlan | null {
  if (a.template === "media") return null;
  if (a.template === "countdown" && present(a.ends_at)) return countdown_seconds(a.ends_at);
  if (a.template === "progress" || a.state === "success" || a.template === "alert") return null;
  if (a.state === "error" && a.template !== "status") return null;
  if (present(a.started_at)) return elapsed_seconds(a.started_at);
  return null;
}

// A playing track's position moves a second at a time from where it was reported, up to its end.
export function media_tick_plan(a: Activity): TickPlan | null {
  const media = a.media;
  if (!media?.playing || !present(media.position_ms)) return null;
  // The position as if the track had started at `start`, stopping at its end.
  const start = a.updated_at - media.position_ms;
  const plan = elapsed_seconds(start);
  return present(media.duration_ms) ? { ...plan, until: start + media.duration_ms } : plan;
}

export type IconDrawing =
  | { kind: "image"; src: string }
  | { kind: "builtin"; name: string }
  | { kind: "text"; text: string }
  | { kind: "state"; state: ActivityState };

export function icon_drawing(icon: string | undefined, state: ActivityState, builtin_names: ReadonlySet<string>): IconDrawing {
  if (icon && icon.startsWith("data:image/")) return { kind: "image", src: icon };
  if (icon && icon.startsWith("builtin:") && builtin_names.has(icon.slice("builtin:".length))) {
    return { kind: "builtin", name: icon.slice("builtin:".length) };
  }
  if (icon) return { kind: "text", text: icon };
  return { kind: "state", state };
}

// A text icon's font size: 0.62 × the circle, smaller when the text would be wider than the part of
// the circle a line of it fits in (0.8 × the circle), so that "HELLO" shows whole. `width` is the
// text's width at the full size.
export const TEXT_ICON_SCALE = 0.62;
export const TEXT_ICON_WIDTH = 0.8;

export function text_icon_font(size: number, width: number): number {
  const full = Math.round(TEXT_ICON_SCALE * size);
  if (!(width > TEXT_ICON_WIDTH * size)) return full;
  return (full * TEXT_ICON_WIDTH * size) / width;
}

export type CardKind = "media" | "level" | "memo" | "generic";

export function card_kind(a: Activity): CardKind {
  if (a.template === "media") return "media";
  if (a.template === "level") return "level";
  if (a.id === "pivra.memo" && present(a.started_at)) return "memo";
  return "generic";
}

// A phone notification's "reply" opens the reply box on the page instead of reaching the native side.
export function opens_reply_box(a: Activity, action_id: string): boolean {
  return action_id === "reply" && a.source === "pivra.phone";
}

// Segments 11 and 12 of the memo meter are the warning colour, 13 and 14 the error colour.
export function meter_segment_colour(index: number, count: number): "success" | "warning" | "error" {
  if (index >= count - 2) return "error";
  if (index >= count - 4) return "warning";
  return "success";
}
