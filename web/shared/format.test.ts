import { describe, expect, it } from "vitest";
import { clamp_unit, format_clock, format_countdown, format_elapsed, media_position, percent_text } from "./format";

describe("format_clock", () => {
  it.each([
    [0, 5, true, "00:05"],
    [9, 5, true, "09:05"],
    [23, 40, true, "23:40"],
    [0, 5, false, "12:05"],
    [12, 5, false, "12:05"],
    [13, 7, false, "1:07"],
    [11, 59, false, "11:59"],
  ])("%i:%i (24h %s) reads %s", (h, m, use_24h, text) => {
    expect(format_clock(new Date(2024, 4, 1, h, m, 30), use_24h)).toBe(text);
  });
});

describe("durations", () => {
  it.each([
    [0, "0:00"],
    [999, "0:00"],
    [59_999, "0:59"],
    [60_000, "1:00"],
    [720_000, "12:00"],
    [3_599_999, "59:59"],
    [3_600_000, "1:00:00"],
    [3_723_000, "1:02:03"],
    [-5000, "0:00"],
  ])("format_elapsed(%i) is %s", (ms, text) => {
    expect(format_elapsed(ms)).toBe(text);
  });

  it.each([
    [1, "0:01"],
    [1000, "0:01"],
    [1001, "0:02"],
    [0, "0:00"],
    [-20, "0:00"],
    [61_500, "1:02"],
  ])("format_countdown with %i ms left is %s", (left, text) => {
    const now = 1_700_000_000_000;
    expect(format_countdown(now + left, now)).toBe(text);
  });
});

describe("media_position", () => {
  const updated_at = 10_000;
  it.each([
    ["without a position", { playing: true }, 12_000, null],
    ["playing moves on", { playing: true, position_ms: 5000, duration_ms: 60_000 }, 12_000, 7000],
    ["paused stays", { playing: false, position_ms: 5000, duration_ms: 60_000 }, 12_000, 5000],
    ["future update does not go back", { playing: true, position_ms: 5000 }, 9_000, 5000],
    ["never past the end", { playing: true, position_ms: 59_000, duration_ms: 60_000 }, 20_000, 60_000],
    ["a position beyond the duration is cut", { playing: false, position_ms: 70_000, duration_ms: 60_000 }, 12_000, 60_000],
    ["unknown duration", { playing: true, position_ms: 1000, duration_ms: null }, 12_000, 3000],
  ])("%s", (_name, media, now, position) => {
    expect(media_position(media, updated_at, now)).toBe(position);
  });
});

describe("unit numbers", () => {
  it.each([
    [0.62, "62%", 0.62],
    [0.005, "1%", 0.005],
    [0.004, "0%", 0.004],
    [1.4, "100%", 1],
    [-0.2, "0%", 0],
    [null, "0%", 0],
    [undefined, "0%", 0],
    [Number.NaN, "0%", 0],
    [Number.POSITIVE_INFINITY, "0%", 0],
  ])("%s reads %s", (x, text, unit) => {
    expect(percent_text(x)).toBe(text);
    expect(clamp_unit(x)).toBe(unit);
  });
});
