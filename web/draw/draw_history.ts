// The drawing's marks and their undo history. Histories are never changed in place: every
// operation gives a new one, so undo and redo only swap lists and never copy marks.

export type DrawTool = "pen" | "highlighter" | "arrow" | "rect";

export interface DrawPoint {
  x: number;
  y: number;
}

export interface DrawShape {
  tool: DrawTool;
  color: string;
  width: number;
  // CSS pixels of the page. Arrows and rectangles hold the start and, once moved, the end.
  points: readonly DrawPoint[];
}

export interface DrawHistory {
  shapes: readonly DrawShape[];
  past: readonly (readonly DrawShape[])[];
  future: readonly (readonly DrawShape[])[];
}

export const DRAW_HISTORY_LIMIT = 100;
export const DRAW_COLOURS = ["#ff3b30", "#ff9500", "#ffcc00", "#34c759", "#0a84ff", "#ffffff"] as const;
export const EMPTY_HISTORY: DrawHistory = { shapes: [], past: [], future: [] };

const MIN_SPAN = 4;

export function shape_is_kept(mark: DrawShape): boolean {
  if (mark.points.length === 0) return false;
  if (mark.tool === "pen" || mark.tool === "highlighter") return true;
  if (mark.points.length < 2) return false;
  const first = mark.points[0];
  const last = mark.points[mark.points.length - 1];
  return Math.hypot(last.x - first.x, last.y - first.y) >= MIN_SPAN;
}

export function commit_shapes(h: DrawHistory, shapes: readonly DrawShape[]): DrawHistory {
  let past = [...h.past, h.shapes];
  if (past.length > DRAW_HISTORY_LIMIT) past = past.slice(past.length - DRAW_HISTORY_LIMIT);
  return { shapes, past, future: [] };
}

export function add_shape(h: DrawHistory, mark: DrawShape): DrawHistory {
  return shape_is_kept(mark) ? commit_shapes(h, [...h.shapes, mark]) : h;
}

export function clear_shapes(h: DrawHistory): DrawHistory {
  return h.shapes.length === 0 ? h : commit_shapes(h, []);
}

export function undo_history(h: DrawHistory): DrawHistory {
  if (h.past.length === 0) return h;
  return { shapes: h.past[h.past.length - 1], past: h.past.slice(0, -1), future: [...h.future, h.shapes] };
}

export function redo_history(h: DrawHistory): DrawHistory {
  if (h.future.length === 0) return h;
  return { shapes: h.future[h.future.length - 1], past: [...h.past, h.shapes], future: h.future.slice(0, -1) };
}

export function stroke_width(tool: DrawTool, pressure = 0.5): number {
  if (tool === "highlighter") return 22;
  if (tool === "pen") return 2 + 4 * Math.min(1, Math.max(0, pressure));
  return 4;
}

export function arrow_head(start: DrawPoint, end: DrawPoint, length: number): [DrawPoint, DrawPoint] {
  const a = Math.atan2(end.y - start.y, end.x - start.x);
  const half = Math.PI / 7;
  return [
    { x: end.x - length * Math.cos(a - half), y: end.y - length * Math.sin(a - half) },
    { x: end.x - length * Math.cos(a + half), y: end.y - length * Math.sin(a + half) },
  ];
}

export type KeyCommand = { tool: DrawTool } | { colour: string } | null;

const TOOL_KEYS: Record<string, DrawTool> = { p: "pen", h: "highlighter", a: "arrow", r: "rect" };

// A key pressed without Ctrl, Meta or Alt: a tool letter or a colour digit.
export function key_command(key: string): KeyCommand {
  const lower = key.toLowerCase();
  if (lower in TOOL_KEYS) return { tool: TOOL_KEYS[lower] };
  if (/^[1-6]$/.test(key)) return { colour: DRAW_COLOURS[Number(key) - 1] };
  return null;
}

// The subset of the 2D context that painting uses (tests hand a recorder).
export type PaintSurface = Pick<
  CanvasRenderingContext2D,
  | "save"
  | "restore"
  | "beginPath"
  | "moveTo"
  | "lineTo"
  | "quadraticCurveTo"
  | "stroke"
  | "fill"
  | "closePath"
  | "strokeRect"
  | "strokeStyle"
  | "fillStyle"
  | "lineWidth"
  | "lineCap"
  | "lineJoin"
  | "globalAlpha"
>;

export function paint_shape(surface: PaintSurface, mark: DrawShape): void {
  const points = mark.points;
  if (points.length === 0) return;
  surface.save();
  surface.strokeStyle = mark.color;
  surface.fillStyle = mark.color;
  surface.lineWidth = mark.width;
  surface.lineCap = "round";
  surface.lineJoin = "round";
  if (mark.tool === "highlighter") {
    surface.globalAlpha = 0.38;
    surface.lineCap = "square";
  }
  if (mark.tool === "pen" || mark.tool === "highlighter") {
    surface.beginPath();
    surface.moveTo(points[0].x, points[0].y);
    if (points.length === 1) surface.lineTo(points[0].x + 0.01, points[0].y);
    for (let i = 1; i < points.length - 1; i++) {
      const mid = { x: (points[i].x + points[i + 1].x) / 2, y: (points[i].y + points[i + 1].y) / 2 };
      surface.quadraticCurveTo(points[i].x, points[i].y, mid.x, mid.y);
    }
    if (points.length >= 2) surface.lineTo(points[points.length - 1].x, points[points.length - 1].y);
    surface.stroke();
  } else if (points.length >= 2) {
    const s = points[0];
    const e = points[points.length - 1];
    if (mark.tool === "rect") {
      surface.strokeRect(Math.min(s.x, e.x), Math.min(s.y, e.y), Math.abs(e.x - s.x), Math.abs(e.y - s.y));
    } else {
      surface.beginPath();
      surface.moveTo(s.x, s.y);
      surface.lineTo(e.x, e.y);
      surface.stroke();
      const [left, right] = arrow_head(s, e, 10 + 3 * mark.width);
      surface.beginPath();
      surface.moveTo(e.x, e.y);
      surface.lineTo(left.x, left.y);
      surface.lineTo(right.x, right.y);
      surface.closePath();
      surface.fill();
    }
  }
  surface.restore();
}
