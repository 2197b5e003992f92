import { describe, expect, it } from "vitest";
import { pager_layout, wheel_gate } from "./tool_pager_logic";

describe("pager_layout", () => {
  it.each([
    [0, 0, { per_page: 8, columns: 4, pages: 1, page: 0 }],
    [8, 3, { per_page: 8, columns: 4, pages: 1, page: 0 }],
    [9, 0, { per_page: 10, columns: 5, pages: 1, page: 0 }],
    [11, 1, { per_page: 10, columns: 5, pages: 2, page: 1 }],
    [16, 5, { per_page: 10, columns: 5, pages: 2, page: 1 }],
    [13, -2, { per_page: 10, columns: 5, pages: 2, page: 0 }],
  ])("%i tiles with saved page %i", (tiles, saved, layout) => expect(pager_layout(tiles, saved)).toEqual(layout));
});

describe("wheel_gate", () => {
  it("a flick of many events turns one page per 350 ms", () => {
    const gate = wheel_gate();
    const turns = Array.from({ length: 20 }, (_, i) => gate(30, 3, 1000 + i * 50));
    // events at 0, 50, ..., 950 ms: turns at 0, 350 and 700
    expect(turns.filter((t) => t !== 0)).toEqual([1, 1, 1]);
    expect(turns[0]).toBe(1);
    expect(turns[7]).toBe(1);
    expect(turns[14]).toBe(1);
  });

  it.each([
    [3.9, 2, 0],
    [-4, 2, -1],
    [4, 2, 1],
    [50, 1, 0],
  ])("deltaY %s with %i pages turns %i", (dy, pages, turn) => expect(wheel_gate()(dy, pages, 0)).toBe(turn));
});
