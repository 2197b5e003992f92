import { describe, expect, it } from "vitest";
import {
  add_shape,
  arrow_head,
  clear_shapes,
  DRAW_COLOURS,
  EMPTY_HISTORY,
  key_command,
  paint_shape,
  redo_history,
  shape_is_kept,
  stroke_width,
  undo_history,
  type DrawShape,
  type PaintSurface,
} from "./draw_history";

const dot = (x: number): DrawShape => ({ tool: "pen", color: "#ff3b30", width: 4, points: [{ x, y: 0 }] });
const arrow = (length: number): DrawShape => ({
  tool: "arrow",
  color: "#ff3b30",
  width: 4,
  points: [
    { x: 10, y: 10 },
    { x: 10 + length, y: 10 },
  ],
});

describe("the drawing's history", () => {
  it("keeps 100 steps: after 101 marks, 100 undos leave the first mark", () => {
    let h = EMPTY_HISTORY;
    for (let i = 0; i < 101; i++) h = add_shape(h, dot(i));
    expect(h.past).toHaveLength(100);
    for (let i = 0; i < 100; i++) h = undo_history(h);
    expect(h.shapes.map((s) => s.points[0].x)).toEqual([0]);
    expect(undo_history(h)).toBe(h);
    for (let i = 0; i < 100; i++) h = redo_history(h);
    expect(h.shapes).toHaveLength(101);
    expect(redo_history(h)).toBe(h);
  });

  it("undoes a clear, clears nothing twice, and a new mark after an undo drops the redo list", () => {
    let h = add_shape(add_shape(EMPTY_HISTORY, dot(1)), dot(2));
    const cleared = clear_shapes(h);
    expect(cleared.shapes).toEqual([]);
    expect(clear_shapes(cleared)).toBe(cleared);
    expect(clear_shapes(EMPTY_HISTORY)).toBe(EMPTY_HISTORY);
    h = undo_history(cleared);
    expect(h.shapes).toHaveLength(2);
    expect(h.future).toHaveLength(1);
    h = add_shape(undo_history(h), dot(3));
    expect(h.future).toEqual([]);
    expect(h.shapes.map((s) => s.points[0].x)).toEqual([1, 3]);
  });

  it("drops marks too short to mean anything", () => {
    expect(shape_is_kept(arrow(4))).toBe(true);
    expect(shape_is_kept(arrow(3.9))).toBe(false);
    expect(shape_is_kept({ ...arrow(4), tool: "rect", points: [{ x: 1, y: 1 }] })).toBe(false);
    expect(shape_is_kept(dot(0))).toBe(true);
    expect(shape_is_kept({ ...dot(0), points: [] })).toBe(false);
    expect(add_shape(EMPTY_HISTORY, arrow(3.9))).toBe(EMPTY_HISTORY);
  });
});

describe("tools", () => {
  it("widths follow the tool and the pen's pressure", () => {
    const cases: [Parameters<typeof stroke_width>, number][] = [
      [["pen", 1.2], 6],
      [["pen", -1], 2],
      [["pen"], 4],
      [["highlighter", 1], 22],
      [["arrow", 0], 4],
      [["rect"], 4],
    ];
    for (const [args, width] of cases) expect(stroke_width(...args)).toBe(width);
  });

  it("an arrow of width 4 has a head 22 px long at pi/7 either side of the shaft", () => {
    const [left, right] = arrow_head({ x: 0, y: 0 }, { x: 100, y: 0 }, 10 + 3 * 4);
    expect(Math.hypot(left.x - 100, left.y)).toBeCloseTo(22);
    expect(Math.atan2(left.y, 100 - left.x)).toBeCloseTo(Math.PI / 7);
    expect(Math.atan2(right.y, 100 - right.x)).toBeCloseTo(-Math.PI / 7);
  });

  it("letters pick tools and digits colours whatever Shift does", () => {
    expect(key_command("P")).toEqual({ tool: "pen" });
    expect(key_command("h")).toEqual({ tool: "highlighter" });
    expect(key_command("a")).toEqual({ tool: "arrow" });
    expect(key_command("R")).toEqual({ tool: "rect" });
    expect(key_command("1")).toEqual({ colour: DRAW_COLOURS[0] });
    expect(key_command("6")).toEqual({ colour: "#ffffff" });
    for (const key of ["7", "0", "x", "Enter", "!"]) expect(key_command(key)).toBeNull();
  });
});

describe("painting", () => {
  function recorder() {
    const calls: string[] = [];
    const state: Record<string, unknown> = {};
    const surface = new Proxy(state, {
      get: (_, name: string) =>
        name in state ? state[name] : (...args: number[]) => calls.push(`${name}(${args.map((a) => +a.toFixed(2)).join(",")})`),
      set: (_, name: string, value) => {
        state[name] = value;
        calls.push(`${name}=${value}`);
        return true;
      },
    }) as unknown as PaintSurface;
    return { calls, surface };
  }

  it("a highlighter is see-through with square ends; a single point paints a dot", () => {
    const { calls, surface } = recorder();
    paint_shape(surface, { tool: "highlighter", color: "#ffcc00", width: 22, points: [{ x: 5, y: 6 }] });
    expect(calls).toEqual([
      "save()",
      "strokeStyle=#ffcc00",
      "fillStyle=#ffcc00",
      "lineWidth=22",
      "lineCap=round",
      "lineJoin=round",
      "globalAlpha=0.38",
      "lineCap=square",
      "beginPath()",
      "moveTo(5,6)",
      "lineTo(5.01,6)",
      "stroke()",
      "restore()",
    ]);
  });

  it("a stroke curves through the midpoints and a rectangle spans its corners", () => {
    const pen = recorder();
    paint_shape(pen.surface, {
      tool: "pen",
      color: "#fff",
      width: 4,
      points: [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
      ],
    });
    expect(pen.calls.filter((c) => /^(moveTo|lineTo|quadratic)/.test(c))).toEqual([
      "moveTo(0,0)",
      "quadraticCurveTo(10,0,10,5)",
      "lineTo(10,10)",
    ]);
    const rect = recorder();
    paint_shape(rect.surface, { tool: "rect", color: "#fff", width: 4, points: [{ x: 30, y: 40 }, { x: 10, y: 50 }] });
    expect(rect.calls).toContain("strokeRect(10,40,20,10)");
  });
});
