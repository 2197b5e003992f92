import { describe, expect, it } from "vitest";
import { countdown_seconds, elapsed_seconds, MINUTE_CLOCK, next_tick } from "./ticks";

describe("next_tick", () => {
  it.each([
    ["a clock mid-minute", 125_000, MINUTE_CLOCK, 180_000],
    ["a clock on its boundary waits for the next one", 180_000, MINUTE_CLOCK, 240_000],
    ["elapsed time counts from its start", 10_250, elapsed_seconds(9_700), 10_700],
    ["elapsed time in its first second", 9_800, elapsed_seconds(9_700), 10_700],
    ["elapsed time before its start waits for its first second", 5_000, elapsed_seconds(9_700), 10_700],
    ["a countdown steps towards its end", 1_000_250, countdown_seconds(1_003_600), 1_000_600],
    ["a countdown's last change is its end", 1_003_100, countdown_seconds(1_003_600), 1_003_600],
    ["an ended countdown stands still", 1_003_600, countdown_seconds(1_003_600), null],
    ["a plan without a period", 1_000, { period: 0, anchor: 0 }, null],
    ["a plan without an anchor", 1_000, { period: 1000, anchor: Number.NaN }, null],
  ])("%s", (_what, now, plan, expected) => {
    expect(next_tick(now, plan)).toBe(expected);
  });
});
