// The island's guided tour: its state, what it shows, its demo card's clock and the tab lines.
// Pure, so every rule can be checked in a table.
import type { Features } from "../shared/types";
import type { Activity } from "./island_types";

export type TourState = { step: number; engaged: boolean } | null;
export type TourAction = "start" | "opened" | "next" | "skip";

export const TOUR_STEPS = ["hello", "live", "tabs", "api", "settings"] as const;
export type TourStep = (typeof TOUR_STEPS)[number];
const LAST_STEP = TOUR_STEPS.length - 1;

export function tour_reducer(state: TourState, action: TourAction): TourState {
  switch (action) {
    case "start":
      return state ?? { step: 0, engaged: false };
    case "opened":
      return state && !state.engaged ? { ...state, engaged: true } : state;
    case "next":
      return state === null || state.step >= LAST_STEP ? null : { step: state.step + 1, engaged: true };
    case "skip":
      return null;
  }
}

export function tour_step_name(step: number): TourStep {
  return TOUR_STEPS[Math.min(LAST_STEP, Math.max(0, step))];
}

export function is_last_step(step: number): boolean {
  return step >= LAST_STEP;
}

export interface TourViewInputs {
  tour: TourState;
  // Files dragged over the island, or a reply box open.
  dragging: boolean;
  hovering: boolean;
  expand_on_hover: boolean;
  activities: readonly Activity[];
}

export type TourView = "none" | "card" | "pill";

export function tour_view(i: TourViewInputs): TourView {
  if (i.tour === null || i.dragging) return "none";
  if (i.tour.engaged || (i.hovering && i.expand_on_hover)) return "card";
  if (i.activities.some((a) => a.template === "level")) return "none";
  return "pill";
}

export const DEMO_LENGTH_MS = 4500;
export const DEMO_TICK_MS = 120;

export interface TourDemo {
  elapsed: number;
  paused: boolean;
}

export const DEMO_START: TourDemo = { elapsed: 0, paused: false };

export function demo_tick(demo: TourDemo): TourDemo {
  return { ...demo, elapsed: Math.min(DEMO_LENGTH_MS, demo.elapsed + DEMO_TICK_MS) };
}

// The demo's own buttons: "pause" toggles the pause, "again" starts it over.
export function demo_press(demo: TourDemo, action_id: string): TourDemo {
  if (action_id === "pause") return { ...demo, paused: !demo.paused };
  if (action_id === "again") return DEMO_START;
  return demo;
}

// Made by the page and never sent to the application.
export function demo_activity(demo: TourDemo): Activity {
  const f = Math.min(1, Math.max(0, demo.elapsed / DEMO_LENGTH_MS));
  const common = { id: "pivra.tour.demo", source: "pivra.tour", priority: "normal", created_at: 0, updated_at: 0 } as const;
  if (f < 1) {
    return {
      ...common,
      title: "Uploading holiday-photos.zip",
      subtitle: demo.paused ? "Paused · try Resume" : "Any app can show progress like this",
      icon: "builtin:upload",
      template: "progress",
      state: "active",
      progress: f,
      actions: [{ id: "pause", label: demo.paused ? "Resume" : "Pause" }],
    };
  }
  return {
    ...common,
    title: "Uploaded holiday-photos.zip",
    subtitle: "Buttons send clicks back to the app",
    icon: "builtin:check",
    template: "status",
    state: "success",
    actions: [{ id: "again", label: "Play again" }],
  };
}

export interface TourTabLine {
  label: string;
  line: string;
  off: boolean;
}

export function tour_tab_lines(features: Pick<Features, "clipboard" | "shelf">): TourTabLine[] {
  return [
    { label: "Live", line: "What's on now: music, downloads, timers", off: false },
    features.clipboard
      ? { label: "Clipboard", line: "Text you copied, ready to paste again", off: false }
      : { label: "Clipboard", line: "Copy history, off until you switch it on", off: true },
    features.shelf
      ? { label: "Shelf", line: "Drop files on me, take them back later", off: false }
      : { label: "Shelf", line: "A file shelf, switched off in Settings", off: true },
    { label: "Tools", line: "Keep awake, timers, colour picker, snip", off: false },
  ];
}

export function tour_pill_text(expand_on_hover: boolean): string {
  return `Hi, I'm Pivra — ${expand_on_hover ? "hover me" : "click me"}`;
}
