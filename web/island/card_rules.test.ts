import { describe, expect, it } from "vitest";
import { next_tick } from "../shared/ticks";
import {
  card_kind,
  icon_drawing,
  media_tick_plan,
  meter_segment_colour,
  opens_reply_box,
  text_icon_font,
  trailing_info,
  trailing_tick_plan,
} from "./card_rules";
import { activity } from "./test_activities";

const NOW = 1_700_000_100_000;

describe("trailing_info", () => {
  it.each([
    { name: "media shows the equaliser", fields: { template: "media", media: { playing: true }, state: "success" }, compact: false, trailing: { kind: "equaliser", playing: true } },
    { name: "media without a media block is not playing", fields: { template: "media" }, compact: true, trailing: { kind: "equaliser", playing: false } },
    { name: "a countdown shows the time left, rounded up", fields: { template: "countdown", ends_at: NOW + 61_001 }, compact: false, trailing: { kind: "text", text: "1:02" } },
    { name: "a countdown past its end shows 0:00", fields: { template: "countdown", ends_at: NOW - 5000 }, compact: true, trailing: { kind: "text", text: "0:00" } },
    { name: "a countdown without ends_at falls to started_at", fields: { template: "countdown", started_at: NOW - 65_000 }, compact: false, trailing: { kind: "text", text: "1:05" } },
    { name: "progress, full card: the percent", fields: { template: "progress", progress: 0.625 }, compact: false, trailing: { kind: "text", text: "63%" } },
    { name: "progress without a value, full card: nothing", fields: { template: "progress" }, compact: false, trailing: { kind: "none" } },
    { name: "progress, compact: a ring", fields: { template: "progress", progress: 0.4 }, compact: true, trailing: { kind: "ring", value: 0.4 } },
    { name: "progress without a value, compact: a spinning ring", fields: { template: "progress", progress: null }, compact: true, trailing: { kind: "ring", value: null } },
    { name: "a success progress card keeps its percent", fields: { template: "progress", progress: 1, state: "success" }, compact: false, trailing: { kind: "text", text: "100%" } },
    { name: "success shows a check", fields: { state: "success", started_at: NOW - 1000 }, compact: false, trailing: { kind: "check" } },
    { name: "a status card in error has no cross", fields: { state: "error" }, compact: false, trailing: { kind: "none" } },
    { name: "an alert in error shows the cross", fields: { template: "alert", state: "error" }, compact: false, trailing: { kind: "cross" } },
    { name: "an alert shows the bell in its state", fields: { template: "alert", state: "warning" }, compact: true, trailing: { kind: "bell", state: "warning" } },
    { name: "started_at gives the elapsed time", fields: { started_at: NOW - 3_723_000 }, compact: false, trailing: { kind: "text", text: "1:02:03" } },
    { name: "a start in the future reads 0:00", fields: { started_at: NOW + 10_000 }, compact: false, trailing: { kind: "text", text: "0:00" } },
    { name: "a plain status card has nothing", fields: {}, compact: true, trailing: { kind: "none" } },
  ] as const)("$name", ({ fields, compact, trailing }) => {
    expect(trailing_info(activity("x", fields as never), NOW, compact)).toEqual(trailing);
  });
});

// A card renders again only at its plan's ticks, so the plan must name every instant at which the
// trailing element changes, and only those.
describe("trailing_tick_plan", () => {
  it.each([
    { name: "a countdown", fields: { template: "countdown", ends_at: NOW + 61_001 } },
    { name: "a countdown in its last second", fields: { template: "countdown", ends_at: NOW + 400 } },
    { name: "a countdown past its end", fields: { template: "countdown", ends_at: NOW - 5000 } },
    { name: "a countdown without ends_at", fields: { template: "countdown", started_at: NOW - 65_250 } },
    { name: "elapsed time", fields: { started_at: NOW - 3_723_300 } },
    { name: "a start in the future", fields: { started_at: NOW + 10_500 } },
    { name: "success over a start", fields: { state: "success", started_at: NOW - 1000 } },
    { name: "an alert over a start", fields: { template: "alert", started_at: NOW - 1000 } },
    { name: "progress over a start", fields: { template: "progress", started_at: NOW - 1000 } },
    { name: "a status card in error with a start", fields: { state: "error", started_at: NOW - 1500 } },
    { name: "media over a start", fields: { template: "media", media: { playing: true }, started_at: NOW - 1000 } },
    { name: "a plain status card", fields: {} },
  ] as const)("$name", ({ fields }) => {
    const a = activity("x", fields as never);
    const text_at = (t: number) => JSON.stringify(trailing_info(a, t, false));
    const plan = trailing_tick_plan(a);
    const next = plan && next_tick(NOW, plan);
    if (next === null || next === undefined) {
      expect(text_at(NOW + 3_600_000)).toBe(text_at(NOW));
      return;
    }
    expect(text_at(next - 1)).toBe(text_at(NOW));
    expect(text_at(next)).not.toBe(text_at(NOW));
    const after = next_tick(next, plan!);
    if (after !== null) expect(text_at(after)).not.toBe(text_at(next));
  });
});

describe("media_tick_plan", () => {
  const track = (media: object) => activity("m", { template: "media", updated_at: NOW - 2300, media } as never);
  it.each([
    { name: "playing: the next whole second of the position", media: { playing: true, position_ms: 10_000, duration_ms: 60_000 }, next: NOW + 700 },
    { name: "playing at its end: still", media: { playing: true, position_ms: 59_000, duration_ms: 60_000 }, next: null },
    { name: "paused: still", media: { playing: false, position_ms: 10_000 }, next: null },
    { name: "no position: still", media: { playing: true }, next: null },
  ])("$name", ({ media, next }) => {
    const plan = media_tick_plan(track(media));
    expect(plan === null ? null : next_tick(NOW, plan)).toBe(next);
  });
});

describe("icon_drawing", () => {
  const names = new Set(["rocket", "check"]);
  it.each([
    { icon: "data:image/png;base64,AAAA", state: "active", drawing: { kind: "image", src: "data:image/png;base64,AAAA" } },
    { icon: "builtin:rocket", state: "active", drawing: { kind: "builtin", name: "rocket" } },
    { icon: "builtin:unknown", state: "active", drawing: { kind: "text", text: "builtin:unknown" } },
    { icon: "🚀", state: "active", drawing: { kind: "text", text: "🚀" } },
    { icon: "<b>JS</b>", state: "info", drawing: { kind: "text", text: "<b>JS</b>" } },
    { icon: undefined, state: "warning", drawing: { kind: "state", state: "warning" } },
    { icon: "", state: "error", drawing: { kind: "state", state: "error" } },
  ] as const)("$icon in state $state", ({ icon, state, drawing }) => {
    expect(icon_drawing(icon, state, names)).toEqual(drawing);
  });
});

describe("text_icon_font", () => {
  it.each([
    // circle, text width at the full size, font size
    [36, 0, 22],
    [36, 28.8, 22], // as wide as a line of the circle may be
    [36, 57.6, 11], // twice as wide: half the size
    [22, 35.2, 7], // the compact row's circle
  ])("a %i px circle and a text %f px wide: %f px", (size, width, font) => {
    expect(text_icon_font(size, width)).toBeCloseTo(font, 5);
  });
});

describe("card dispatch", () => {
  it.each([
    [activity("m", { template: "media" }), "media"],
    [activity("pivra.volume", { template: "level" }), "level"],
    [activity("pivra.memo", { started_at: 5 }), "memo"],
    [activity("pivra.memo"), "generic"],
    [activity("other", { started_at: 5 }), "generic"],
  ] as const)("%o is drawn by the %s card", (a, kind) => expect(card_kind(a)).toBe(kind));

  it.each([
    ["pivra.phone", "reply", true],
    ["pivra.phone", "open", false],
    ["api", "reply", false],
  ] as const)("source %s action %s opens the reply box: %s", (source, action, opens) => {
    expect(opens_reply_box(activity("p", { source }), action)).toBe(opens);
  });

  it("the meter's last four segments warn, then err", () => {
    expect(Array.from({ length: 14 }, (_, i) => meter_segment_colour(i, 14))).toEqual([
      ...Array(10).fill("success"),
      "warning",
      "warning",
      "error",
      "error",
    ]);
  });
});
