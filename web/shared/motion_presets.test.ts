import { describe, expect, it } from "vitest";
import { DEFAULT_APPEARANCE } from "./defaults";
import {
  REFERENCE_SPRING,
  black_notch_active,
  corner_radii,
  fade_transition,
  hover_delay,
  hover_grow_padding,
  island_transition,
} from "./motion_presets";

describe("island_transition", () => {
  it("is the reference spring at 300 ms", () => {
    expect(island_transition(300, "spring")).toBe(REFERENCE_SPRING);
    expect(REFERENCE_SPRING).toEqual({ type: "spring", stiffness: 430, damping: 34, mass: 0.85 });
  });

  it.each([
    [150, "spring", { type: "spring", stiffness: 1720, damping: 68, mass: 0.85 }],
    [600, "spring", { type: "spring", stiffness: 107.5, damping: 17, mass: 0.85 }],
    [1000, "spring", { type: "spring", stiffness: 107.5, damping: 17, mass: 0.85 }],
    [Number.NaN, "spring", { type: "spring", stiffness: 1720, damping: 68, mass: 0.85 }],
    [600, "bouncy", { type: "spring", stiffness: 107.5, damping: 17, mass: 0.85 }],
    [300, "smooth", { type: "tween", duration: 0.3, ease: [0.45, 0, 0.2, 1] }],
    [400, "snappy", { type: "tween", duration: 0.3, ease: [0.2, 0.9, 0.25, 1] }],
    [50, "smooth", { type: "tween", duration: 0.15, ease: [0.45, 0, 0.2, 1] }],
  ])("%s ms %s", (ms, easing, expected) => {
    const t = island_transition(ms, easing);
    expect(t.type).toBe(expected.type);
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === "number") expect((t as unknown as Record<string, number>)[key]).toBeCloseTo(value, 10);
      else expect((t as unknown as Record<string, unknown>)[key]).toEqual(value);
    }
  });

  it("keeps the damping ratio at every duration", () => {
    const ratio = (s: { stiffness: number; damping: number; mass: number }) => s.damping / (2 * Math.sqrt(s.stiffness * s.mass));
    const reference = ratio(REFERENCE_SPRING);
    for (const ms of [150, 220, 450, 600]) {
      const t = island_transition(ms, "spring");
      if (t.type !== "spring") throw new Error("expected a spring");
      expect(ratio(t)).toBeCloseTo(reference, 10);
    }
  });
});

describe("small presets", () => {
  it.each([
    [150, 0.09],
    [300, 0.18],
    [600, 0.36],
    [250, 0.15],
    [5000, 0.36],
  ])("fade at %i ms lasts %s s", (ms, seconds) => {
    expect(fade_transition(ms)).toEqual({ type: "tween", duration: seconds, ease: "easeOut" });
  });

  it.each([
    [0, null],
    [0.4, null],
    [10, "2.5px 5px"],
    [25, "5px 10px"],
    [-3, null],
    [3.6, "1px 2px"],
  ])("hover grow %s pads %s", (grow, padding) => {
    expect(hover_grow_padding(grow)).toBe(padding);
  });

  it("corners, delays and the black notch", () => {
    expect(corner_radii("notch", 14)).toEqual({ top_left: 0, top_right: 0, bottom_left: 14, bottom_right: 14 });
    expect(corner_radii("pill", 14)).toEqual({ top_left: 14, top_right: 14, bottom_left: 14, bottom_right: 14 });
    const a = { ...DEFAULT_APPEARANCE, hover_delay_ms: 4000, collapse_grace_ms: -1 };
    expect(hover_delay(a, true)).toBe(1500);
    expect(hover_delay(a, false)).toBe(0);
    expect(hover_delay(DEFAULT_APPEARANCE, true)).toBe(70);
    expect(hover_delay(DEFAULT_APPEARANCE, false)).toBe(260);
    const notch = { ...DEFAULT_APPEARANCE, shape: "notch" as const, black_notch: true };
    expect(black_notch_active(notch, false)).toBe(true);
    expect(black_notch_active(notch, true)).toBe(false);
    expect(black_notch_active({ ...notch, shape: "pill" }, false)).toBe(false);
    expect(black_notch_active({ ...notch, black_notch: false }, false)).toBe(false);
  });
});
