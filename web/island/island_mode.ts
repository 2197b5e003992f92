// What the island shows at each moment: the mode choice, the peek rule, the pins, the toggle and
// the tab list. Pure functions over the page's state, so every rule can be checked in a table.
import type { Features } from "../shared/types";
import type { Activity, IslandMode, IslandTab } from "./island_types";

export const MAX_VISIBLE_CARDS = 4;
export const PEEK_MS = 3800;

export interface ModeInputs {
  activities: readonly Activity[];
  hovering: boolean;
  expand_on_hover: boolean;
  pinned: boolean;
  quiet: boolean;
  peek_id: string | null;
}

export interface ModeChoice {
  mode: IslandMode;
  focus: Activity | null;
  list: readonly Activity[];
}

export function choose_island_mode(i: ModeInputs): ModeChoice {
  const all = i.activities;
  if ((i.hovering && i.expand_on_hover) || i.pinned) return { mode: "expanded", focus: all[0] ?? null, list: all };
  const level = all.find((a) => a.template === "level");
  if (level) return { mode: "compact", focus: level, list: all };
  if (i.quiet) {
    const urgent = all.find((a) => a.priority === "urgent");
    return urgent ? { mode: "compact", focus: urgent, list: all } : { mode: "idle", focus: null, list: [] };
  }
  if (i.peek_id !== null) {
    const peeked = all.find((a) => a.id === i.peek_id);
    if (peeked) return { mode: "peek", focus: peeked, list: [peeked] };
  }
  if (all.length > 0) return { mode: "compact", focus: all[0], list: all };
  return { mode: "idle", focus: null, list: [] };
}

const NOTICED_STATES = new Set(["success", "error", "warning"]);

// The first activity of the new list worth a glance: new, newly an alert, or newly finished.
export function pick_peek_activity(previous: readonly Activity[], next: readonly Activity[]): string | null {
  const before = new Map(previous.map((a) => [a.id, a]));
  for (const a of next) {
    if (a.template === "level" || a.template === "media" || a.priority === "low") continue;
    const old = before.get(a.id);
    if (!old) return a.id;
    if (a.template === "alert" && old.template !== "alert") return a.id;
    if (a.state !== old.state && NOTICED_STATES.has(a.state)) return a.id;
  }
  return null;
}

export interface PinInputs {
  files_over: boolean;
  shelf_drag_out: boolean;
  reply_open: boolean;
  calc_typing: boolean;
  notes_typing: boolean;
  toggle_open: boolean;
  click_pin: boolean;
}

export function is_pinned(p: PinInputs): boolean {
  return p.files_over || p.shelf_drag_out || p.reply_open || p.calc_typing || p.notes_typing || p.toggle_open || p.click_pin;
}

export interface ToggleState {
  open: boolean;
  hovered: boolean;
}

export const TOGGLE_CLOSED: ToggleState = { open: false, hovered: false };

export type ToggleAction =
  | { type: "toggle"; expanded: boolean }
  | { type: "hover"; hovering: boolean }
  | { type: "close" };

// A shortcut-opened island stays open until the pointer has entered and left it, Escape is
// pressed, or the shortcut comes again.
export function toggle_reducer(state: ToggleState, action: ToggleAction): ToggleState {
  switch (action.type) {
    case "toggle":
      return action.expanded ? TOGGLE_CLOSED : { open: true, hovered: false };
    case "hover":
      if (!state.open) return state;
      if (action.hovering) return state.hovered ? state : { open: true, hovered: true };
      return state.hovered ? TOGGLE_CLOSED : state;
    case "close":
      return state.open ? TOGGLE_CLOSED : state;
  }
}

export function island_tabs(features: Pick<Features, "clipboard" | "shelf">): IslandTab[] {
  const tabs: IslandTab[] = ["live"];
  if (features.clipboard) tabs.push("clipboard");
  if (features.shelf) tabs.push("shelf");
  tabs.push("tools");
  return tabs;
}

// Unscaled corner radius of the frame, in px.
export function frame_radius(mode: IslandMode, idle_style: string): number {
  if (mode === "expanded" || mode === "peek") return 26;
  if (mode === "idle" && idle_style === "minimal") return 4;
  return 19;
}

export function content_key(choice: ModeChoice): string {
  if ((choice.mode === "compact" || choice.mode === "peek") && choice.focus) return `${choice.mode}:${choice.focus.id}`;
  return choice.mode;
}

// "+{N} more" under the Live cards for the activities without a card shown, or nothing when every
// activity has one.
export function more_line(count: number, shown: number = Math.min(count, MAX_VISIBLE_CARDS)): string | null {
  return count > shown ? `+${count - shown} more` : null;
}

// How many of the first cards (their heights in px, `gap` between them) show whole in `room` px:
// all of them when they fit, else as many as fit together with the more line under them; at least
// one. `count` is the number of activities, which may be more than there are heights. With
// `foot_always` the line is under them in any case (cards are out of view above). A height that is
// not a number never fits.
export function whole_cards(
  heights: readonly number[],
  gap: number,
  room: number,
  more_height: number,
  count: number,
  foot_always = false,
): number {
  let used = 0;
  let fit = 0;
  for (const [i, height] of heights.entries()) {
    used += (i > 0 ? gap : 0) + height;
    const foot = foot_always || i + 1 !== count;
    if (!(used + (foot ? gap + more_height : 0) <= room)) break;
    fit = i + 1;
  }
  return Math.max(1, fit);
}

export function tab_label(tab: IslandTab, live: number): string {
  switch (tab) {
    case "live":
      return live === 0 ? "Live" : `Live · ${live}`;
    case "clipboard":
      return "Clipboard";
    case "shelf":
      return "Shelf";
    case "tools":
      return "Tools";
  }
}
