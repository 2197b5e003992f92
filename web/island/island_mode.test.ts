import { describe, expect, it } from "vitest";
import {
  choose_island_mode,
  content_key,
  frame_radius,
  is_pinned,
  island_tabs,
  more_line,
  whole_cards,
  pick_peek_activity,
  tab_label,
  toggle_reducer,
  TOGGLE_CLOSED,
  type ModeInputs,
  type ToggleState,
} from "./island_mode";
import { activity } from "./test_activities";

const a = activity("a");
const b = activity("b");
const level1 = activity("vol", { template: "level" });
const level2 = activity("bright", { template: "level" });
const urgent = activity("u", { priority: "urgent" });

const base: ModeInputs = { activities: [], hovering: false, expand_on_hover: true, pinned: false, quiet: false, peek_id: null };

describe("choose_island_mode", () => {
  it.each([
    { name: "nothing at all is idle", inputs: {}, mode: "idle", focus: null, list: [] },
    { name: "hover expands with the first activity", inputs: { activities: [a, b], hovering: true }, mode: "expanded", focus: "a", list: ["a", "b"] },
    { name: "hover expands an empty island", inputs: { hovering: true }, mode: "expanded", focus: null, list: [] },
    { name: "hover without expand_on_hover does not expand", inputs: { activities: [a], hovering: true, expand_on_hover: false }, mode: "compact", focus: "a", list: ["a"] },
    { name: "a pin expands even without hover", inputs: { activities: [a], expand_on_hover: false, pinned: true }, mode: "expanded", focus: "a", list: ["a"] },
    { name: "the first level activity in store order wins", inputs: { activities: [a, level1, level2] }, mode: "compact", focus: "vol", list: ["a", "vol", "bright"] },
    { name: "a level activity wins over Quiet", inputs: { activities: [urgent, level1], quiet: true }, mode: "compact", focus: "vol", list: ["u", "vol"] },
    { name: "a level activity wins over a peek", inputs: { activities: [a, level1], peek_id: "a" }, mode: "compact", focus: "vol", list: ["a", "vol"] },
    { name: "Quiet with normal activities is idle", inputs: { activities: [a, b], quiet: true }, mode: "idle", focus: null, list: [] },
    { name: "Quiet shows the first urgent one and counts all", inputs: { activities: [a, urgent, b], quiet: true }, mode: "compact", focus: "u", list: ["a", "u", "b"] },
    { name: "Quiet hides a peek", inputs: { activities: [a, b], quiet: true, peek_id: "b" }, mode: "idle", focus: null, list: [] },
    { name: "a peek shows only its activity", inputs: { activities: [a, b], peek_id: "b" }, mode: "peek", focus: "b", list: ["b"] },
    { name: "a peek of a removed activity falls through", inputs: { activities: [a], peek_id: "b" }, mode: "compact", focus: "a", list: ["a"] },
    { name: "hover wins over a peek", inputs: { activities: [a, b], peek_id: "b", hovering: true }, mode: "expanded", focus: "a", list: ["a", "b"] },
  ])("$name", ({ inputs, mode, focus, list }) => {
    const choice = choose_island_mode({ ...base, ...inputs });
    expect(choice.mode).toBe(mode);
    expect(choice.focus?.id ?? null).toBe(focus);
    expect(choice.list.map((x) => x.id)).toEqual(list);
  });
});

describe("pick_peek_activity", () => {
  const status = (id: string, fields = {}) => activity(id, fields);
  it.each([
    { name: "a new activity peeks", previous: [a], next: [a, b], peek: "b" },
    { name: "the first new one in list order wins", previous: [], next: [b, a], peek: "b" },
    { name: "no change, no peek", previous: [a, b], next: [a, b], peek: null },
    { name: "a new low-priority activity never peeks", previous: [], next: [status("l", { priority: "low" })], peek: null },
    { name: "a new media activity never peeks", previous: [], next: [status("m", { template: "media" })], peek: null },
    { name: "a new level activity never peeks", previous: [], next: [level1], peek: null },
    { name: "skipped ones let a later one peek", previous: [], next: [level1, status("l", { priority: "low" }), b], peek: "b" },
    { name: "turning into an alert peeks", previous: [a], next: [status("a", { template: "alert" })], peek: "a" },
    { name: "an alert that stays an alert does not", previous: [status("a", { template: "alert" })], next: [status("a", { template: "alert", title: "x" })], peek: null },
    { name: "active to success peeks", previous: [a], next: [status("a", { state: "success" })], peek: "a" },
    { name: "active to error peeks", previous: [a], next: [status("a", { state: "error" })], peek: "a" },
    { name: "active to warning peeks", previous: [a], next: [status("a", { state: "warning" })], peek: "a" },
    { name: "active to info does not peek", previous: [a], next: [status("a", { state: "info" })], peek: null },
    { name: "success staying success does not peek", previous: [status("a", { state: "success" })], next: [status("a", { state: "success", progress: 1 })], peek: null },
    { name: "a low activity turning to error does not peek", previous: [status("a", { priority: "low" })], next: [status("a", { priority: "low", state: "error" })], peek: null },
  ])("$name", ({ previous, next, peek }) => {
    expect(pick_peek_activity(previous, next)).toBe(peek);
  });
});

describe("pins", () => {
  const none = { files_over: false, shelf_drag_out: false, reply_open: false, calc_typing: false, notes_typing: false, toggle_open: false, click_pin: false };
  it("nothing pins by default", () => expect(is_pinned(none)).toBe(false));
  it.each(Object.keys(none))("%s alone pins the island", (key) => {
    expect(is_pinned({ ...none, [key]: true })).toBe(true);
  });
});

describe("toggle", () => {
  const open: ToggleState = { open: true, hovered: false };
  const hovered: ToggleState = { open: true, hovered: true };
  it.each([
    { name: "the shortcut opens a closed island", state: TOGGLE_CLOSED, action: { type: "toggle", expanded: false }, next: open },
    { name: "the shortcut closes an expanded island", state: open, action: { type: "toggle", expanded: true }, next: TOGGLE_CLOSED },
    { name: "the shortcut on an island expanded by hover closes the toggle", state: TOGGLE_CLOSED, action: { type: "toggle", expanded: true }, next: TOGGLE_CLOSED },
    { name: "the shortcut again before any hover re-opens", state: open, action: { type: "toggle", expanded: false }, next: open },
    { name: "leaving before entering changes nothing", state: open, action: { type: "hover", hovering: false }, next: open },
    { name: "entering marks hovered", state: open, action: { type: "hover", hovering: true }, next: hovered },
    { name: "leaving after entering closes", state: hovered, action: { type: "hover", hovering: false }, next: TOGGLE_CLOSED },
    { name: "hover while closed changes nothing", state: TOGGLE_CLOSED, action: { type: "hover", hovering: true }, next: TOGGLE_CLOSED },
    { name: "Escape closes", state: hovered, action: { type: "close" }, next: TOGGLE_CLOSED },
  ] as const)("$name", ({ state, action, next }) => {
    expect(toggle_reducer(state, action)).toEqual(next);
  });
});

describe("tabs and frame", () => {
  it.each([
    [{ clipboard: false, shelf: false }, ["live", "tools"]],
    [{ clipboard: true, shelf: false }, ["live", "clipboard", "tools"]],
    [{ clipboard: false, shelf: true }, ["live", "shelf", "tools"]],
    [{ clipboard: true, shelf: true }, ["live", "clipboard", "shelf", "tools"]],
  ])("features %o give tabs %o", (features, tabs) => {
    expect(island_tabs(features)).toEqual(tabs);
  });

  it.each([
    [0, "Live"],
    [5, "Live · 5"],
  ])("the Live tab with %i activities reads %s", (n, label) => expect(tab_label("live", n)).toBe(label));

  it.each([
    [3, null],
    [4, null],
    [5, "+1 more"],
    [9, "+5 more"],
  ])("%i activities give the more line %s", (n, line) => expect(more_line(n)).toBe(line));

  it("the more line counts every activity without a card shown", () => {
    expect(more_line(5, 3)).toBe("+2 more");
    expect(more_line(3, 3)).toBeNull();
  });

  it.each([
    // heights, room, activities, cards shown
    [[50, 50, 50], 200, 3, 3], // all fit, no more line needed: 50 + 8 + 50 + 8 + 50 = 166
    [[50, 50, 50], 160, 3, 2], // the third does not: two and the more line (108 + 8 + 16)
    [[50, 50, 80, 80], 230, 5, 3], // the fourth would need 304 with the line
    [[50, 50, 50, 50], 240, 5, 3], // four are 224 px, but with the line 248
    [[300], 200, 2, 1], // never none
  ])("cards %o in %i px of %i activities: %i whole", (heights, room, count, shown) => {
    expect(whole_cards(heights, 8, room, 16, count)).toBe(shown);
  });

  it.each([
    ["expanded", "pill", 26],
    ["peek", "minimal", 26],
    ["idle", "minimal", 4],
    ["idle", "pill", 19],
    ["idle", "hidden", 19],
    ["compact", "minimal", 19],
  ] as const)("%s with idle style %s has radius %i", (mode, style, r) => expect(frame_radius(mode, style)).toBe(r));

  it("the content key changes with the focus only in compact and peek", () => {
    expect(content_key({ mode: "compact", focus: a, list: [a] })).toBe("compact:a");
    expect(content_key({ mode: "peek", focus: b, list: [b] })).toBe("peek:b");
    expect(content_key({ mode: "expanded", focus: a, list: [a] })).toBe("expanded");
    expect(content_key({ mode: "idle", focus: null, list: [] })).toBe("idle");
  });
});
