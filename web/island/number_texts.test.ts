import { describe, expect, it } from "vitest";
import { byte_size_text, duration_clock_text, idle_system_figures, lit_segments, rate_text, share_percent, used_of_total_text } from "./number_texts";

const GIB = 1024 ** 3;
const MIB = 1024 ** 2;

describe("sizes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [10 * 1024, "10 KB"],
    [MIB, "1.0 MB"],
    [3.2 * GIB, "3.2 GB"],
    [5 * 1024 * GIB, "5.0 TB"],
    [4096 * 1024 * GIB, "4096 TB"],
    [-1, "–"],
    [Number.NaN, "–"],
    [null, "–"],
  ])("byte_size_text(%s) is %s", (n, text) => expect(byte_size_text(n)).toBe(text));

  it.each([
    [null, "–"],
    [2048, "2.0 KB/s"],
  ])("rate_text(%s) is %s", (n, text) => expect(rate_text(n)).toBe(text));

  it.each([
    [8 * GIB, 16 * GIB, "8 / 16 GB"],
    [7.4 * GIB, 16 * GIB, "7.4 / 16 GB"],
    [512 * MIB, GIB, "0.5 / 1 GB"],
    [150 * GIB, 256 * GIB, "150 / 256 GB"],
    [300 * MIB, 900 * MIB, "300 MB / 900 MB"],
  ])("used_of_total_text(%s, %s) is %s", (used, total, text) => expect(used_of_total_text(used, total)).toBe(text));
});

describe("shares and figures", () => {
  it.each([
    [1, 2, 50],
    [2, 3, 67],
    [5, 0, 0],
    [5, -1, 0],
    [30, 10, 100],
    [-3, 10, 0],
  ])("share_percent(%s, %s) is %s", (part, total, pct) => expect(share_percent(part, total)).toBe(pct));

  const sample = { cpu: 12.6, gpu: null, mem_used: 4 * GIB, mem_total: 16 * GIB, net_down: null, net_up: null, disk: null };
  it.each([
    [null, null],
    [{ ...sample, mem_total: 0 }, null],
    [sample, { cpu: "13%", ram: "25%" }],
    [{ ...sample, cpu: null }, { cpu: "–", ram: "25%" }],
  ])("idle_system_figures(%o) is %o", (s, figures) => expect(idle_system_figures(s)).toEqual(figures));
});

describe("memo texts", () => {
  it.each([
    [5_999, "0:05"],
    [75 * 60_000, "75:00"],
    [-10, "0:00"],
    [600_000, "10:00"],
  ])("duration_clock_text(%i) is %s", (ms, text) => expect(duration_clock_text(ms)).toBe(text));

  it.each([
    [0, 0],
    [-0.5, 0],
    [Number.NaN, 0],
    [0.03, 1],
    [0.8, 11],
    [1, 14],
    [3, 14],
  ])("lit_segments(%s, 14) is %i", (level, lit) => expect(lit_segments(level, 14)).toBe(lit));
});
