import { describe, expect, it } from "vitest";
import type { Activity } from "./island_types";
import {
  DEMO_LENGTH_MS,
  DEMO_START,
  demo_activity,
  demo_press,
  demo_tick,
  tour_reducer,
  tour_step_name,
  tour_tab_lines,
  tour_view,
  type TourAction,
  type TourState,
} from "./tour";

describe("tour_reducer", () => {
  const at = (step: number, engaged: boolean): TourState => ({ step, engaged });
  it.each<[string, TourState, TourAction, TourState]>([
    ["start from none", null, "start", at(0, false)],
    ["start while touring changes nothing", at(2, true), "start", at(2, true)],
    ["start while inviting changes nothing", at(0, false), "start", at(0, false)],
    ["opened engages", at(0, false), "opened", at(0, true)],
    ["opened again changes nothing", at(3, true), "opened", at(3, true)],
    ["opened without a tour", null, "opened", null],
    ["next moves on and engages", at(0, false), "next", at(1, true)],
    ["next on the last step ends", at(4, true), "next", null],
    ["next without a tour", null, "next", null],
    ["skip ends from any step", at(2, true), "skip", null],
  ])("%s", (_, state, action, next) => {
    expect(tour_reducer(state, action)).toEqual(next);
  });

  it("keeps the same state object when nothing changes", () => {
    const state = at(1, true);
    expect(tour_reducer(state, "start")).toBe(state);
    expect(tour_reducer(state, "opened")).toBe(state);
  });

  it("names steps with the index clamped", () => {
    expect([-1, 0, 1, 2, 3, 4, 9].map(tour_step_name)).toEqual(["hello", "hello", "live", "tabs", "api", "settings", "settings"]);
  });
});

describe("tour_view", () => {
  const level: Activity = {
    id: "volume",
    source: "system",
    title: "Volume",
    template: "level",
    state: "active",
    priority: "normal",
    created_at: 0,
    updated_at: 0,
  };
  const base = { dragging: false, hovering: false, expand_on_hover: true, activities: [] as Activity[] };
  it.each([
    ["no tour", { ...base, tour: null }, "none"],
    ["an invitation", { ...base, tour: { step: 0, engaged: false } }, "pill"],
    ["dragging hides even the card", { ...base, dragging: true, tour: { step: 2, engaged: true } }, "none"],
    ["engaged shows the card", { ...base, tour: { step: 2, engaged: true } }, "card"],
    ["hovering with expand on hover", { ...base, hovering: true, tour: { step: 0, engaged: false } }, "card"],
    ["hovering without expand on hover", { ...base, hovering: true, expand_on_hover: false, tour: { step: 0, engaged: false } }, "pill"],
    ["a level activity before the pill", { ...base, activities: [level], tour: { step: 0, engaged: false } }, "none"],
    ["but not before the card", { ...base, activities: [level], tour: { step: 0, engaged: true } }, "card"],
  ] as const)("%s", (_, inputs, view) => {
    expect(tour_view(inputs)).toBe(view);
  });
});

describe("the demo card", () => {
  it("reaches 100 % at the 38th tick, the last one capped, and then shows the finished card", () => {
    let demo = DEMO_START;
    for (let tick = 1; tick <= 37; tick++) demo = demo_tick(demo);
    expect(demo.elapsed).toBe(4440);
    expect(demo_activity(demo)).toMatchObject({ template: "progress", title: "Uploading holiday-photos.zip" });
    demo = demo_tick(demo);
    expect(demo.elapsed).toBe(DEMO_LENGTH_MS);
    expect(demo_activity(demo)).toEqual({
      id: "pivra.tour.demo",
      source: "pivra.tour",
      priority: "normal",
      created_at: 0,
      updated_at: 0,
      title: "Uploaded holiday-photos.zip",
      subtitle: "Buttons send clicks back to the app",
      icon: "builtin:check",
      template: "status",
      state: "success",
      actions: [{ id: "again", label: "Play again" }],
    });
    expect(demo_tick(demo).elapsed).toBe(DEMO_LENGTH_MS);
  });

  it("pauses, resumes and plays again", () => {
    const running = { elapsed: 1200, paused: false };
    expect(demo_activity(running)).toMatchObject({
      subtitle: "Any app can show progress like this",
      icon: "builtin:upload",
      progress: 1200 / 4500,
      actions: [{ id: "pause", label: "Pause" }],
    });
    const paused = demo_press(running, "pause");
    expect(paused).toEqual({ elapsed: 1200, paused: true });
    expect(demo_activity(paused)).toMatchObject({ subtitle: "Paused · try Resume", actions: [{ id: "pause", label: "Resume" }] });
    expect(demo_press(paused, "pause")).toEqual(running);
    expect(demo_press({ elapsed: DEMO_LENGTH_MS, paused: false }, "again")).toEqual(DEMO_START);
  });
});

describe("tour_tab_lines", () => {
  it("marks the tabs of switched-off features", () => {
    expect(tour_tab_lines({ clipboard: false, shelf: true }).map((t) => [t.label, t.line, t.off])).toEqual([
      ["Live", "What's on now: music, downloads, timers", false],
      ["Clipboard", "Copy history, off until you switch it on", true],
      ["Shelf", "Drop files on me, take them back later", false],
      ["Tools", "Keep awake, timers, colour picker, snip", false],
    ]);
    expect(tour_tab_lines({ clipboard: true, shelf: false }).slice(1, 3).map((t) => [t.line, t.off])).toEqual([
      ["Text you copied, ready to paste again", false],
      ["A file shelf, switched off in Settings", true],
    ]);
  });
});
