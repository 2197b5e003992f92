import { describe, expect, it } from "vitest";
import { card_kind, icon_drawing, meter_segment_colour, opens_reply_box, trailing_info } from "./card_rules";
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
