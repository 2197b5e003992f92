import { Check, Copy, Highlighter, MoveUpRight, Pen, Redo2, Square, Trash2, Undo2, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { failure_sentence, invoke, listen } from "../shared/bridge";
import {
  add_shape,
  clear_shapes,
  DRAW_COLOURS,
  EMPTY_HISTORY,
  key_command,
  paint_shape,
  redo_history,
  stroke_width,
  undo_history,
  type DrawHistory,
  type DrawShape,
  type DrawTool,
} from "./draw_history";

type CopyState = "idle" | "copying" | "copied" | { failed: string };

const COPIED_MS = 1500;
const FAILED_MS = 4000;

const TOOLS: { tool: DrawTool; tip: string; Icon: typeof Pen }[] = [
  { tool: "pen", tip: "Pen (P)", Icon: Pen },
  { tool: "highlighter", tip: "Highlighter (H)", Icon: Highlighter },
  { tool: "arrow", tip: "Arrow (A)", Icon: MoveUpRight },
  { tool: "rect", tip: "Rectangle (R)", Icon: Square },
];

function pixel_ratio(): number {
  return window.devicePixelRatio || 1;
}

// The overlay over the screen: draw, undo and redo, copy a screenshot with the drawing, close.
export function DrawApp() {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [history, set_history_state] = useState<DrawHistory>(EMPTY_HISTORY);
  const [tool, set_tool_state] = useState<DrawTool>("pen");
  const [colour, set_colour_state] = useState<string>(DRAW_COLOURS[0]);
  // A press right after a key that picks a tool or colour must already use it,
  // before the page has rendered the change.
  const tool_ref = useRef(tool);
  const colour_ref = useRef(colour);
  const set_tool = useCallback((picked: DrawTool) => {
    tool_ref.current = picked;
    set_tool_state(picked);
  }, []);
  const set_colour = useCallback((picked: string) => {
    colour_ref.current = picked;
    set_colour_state(picked);
  }, []);
  const [copy_state, set_copy_state] = useState<CopyState>("idle");
  const in_progress = useRef<DrawShape | null>(null);
  // The history as of the last change, ahead of the render that shows it: a
  // copy right after a mark must hold the mark.
  const history_ref = useRef(history);
  const set_history = useCallback((change: DrawHistory | ((h: DrawHistory) => DrawHistory)) => {
    history_ref.current = typeof change === "function" ? change(history_ref.current) : change;
    set_history_state(history_ref.current);
  }, []);
  const frame = useRef(0);

  const paint = useCallback(() => {
    const element = canvas.current;
    const surface = element?.getContext("2d");
    if (!element || !surface) return;
    surface.setTransform(1, 0, 0, 1, 0, 0);
    surface.clearRect(0, 0, element.width, element.height);
    const ratio = pixel_ratio();
    surface.scale(ratio, ratio);
    for (const mark of history_ref.current.shapes) paint_shape(surface, mark);
    if (in_progress.current) paint_shape(surface, in_progress.current);
  }, []);

  // Paints while drawing are merged into one per animation frame.
  const request_paint = useCallback(() => {
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      paint();
    });
  }, [paint]);

  useEffect(() => paint(), [history, paint]);

  useEffect(() => {
    const fit = () => {
      const element = canvas.current;
      if (!element) return;
      const ratio = pixel_ratio();
      element.width = Math.round(window.innerWidth * ratio);
      element.height = Math.round(window.innerHeight * ratio);
      paint();
    };
    fit();
    window.addEventListener("resize", fit);
    return () => {
      window.removeEventListener("resize", fit);
      cancelAnimationFrame(frame.current);
    };
  }, [paint]);

  useEffect(() => {
    let cancelled = false;
    let unlisten: (() => void) | null = null;
    listen("draw-open", () => {
      in_progress.current = null;
      set_history(EMPTY_HISTORY);
      set_copy_state("idle");
    }).then(
      (stop) => {
        if (cancelled) stop();
        else unlisten = stop;
      },
      (reason) => console.error(failure_sentence(reason)),
    );
    invoke("draw_ready").catch((reason) => console.error(failure_sentence(reason)));
    return () => {
      cancelled = true;
      unlisten?.();
    };
  }, []);

  useEffect(() => {
    if (copy_state === "idle" || copy_state === "copying") return;
    const timer = setTimeout(() => set_copy_state("idle"), copy_state === "copied" ? COPIED_MS : FAILED_MS);
    return () => clearTimeout(timer);
  }, [copy_state]);

  const copy = useCallback(() => {
    const element = canvas.current;
    if (!element) return;
    paint();
    set_copy_state("copying");
    invoke("draw_copy", { png: element.toDataURL("image/png") }).then(
      () => set_copy_state("copied"),
      (reason) => set_copy_state({ failed: failure_sentence(reason) }),
    );
  }, [paint]);

  const close = useCallback(() => {
    in_progress.current = null;
    request_paint();
    invoke("draw_close").catch((reason) => console.error(failure_sentence(reason)));
  }, [request_paint]);

  useEffect(() => {
    const on_key = (event: KeyboardEvent) => {
      const command = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      if (event.key === "Escape") {
        event.preventDefault();
        close();
      } else if (command && key === "z" && !event.shiftKey) {
        event.preventDefault();
        set_history(undo_history);
      } else if (command && (key === "y" || (key === "z" && event.shiftKey))) {
        event.preventDefault();
        set_history(redo_history);
      } else if (command && key === "c") {
        event.preventDefault();
        copy();
      } else if (!command && !event.altKey) {
        const picked = key_command(event.key);
        if (picked && "tool" in picked) set_tool(picked.tool);
        if (picked && "colour" in picked) set_colour(picked.colour);
      }
    };
    window.addEventListener("keydown", on_key);
    return () => window.removeEventListener("keydown", on_key);
  }, [close, copy, set_tool, set_colour]);

  const on_down = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    const pressure = event.pointerType === "pen" ? event.pressure : 0.5;
    in_progress.current = {
      tool: tool_ref.current,
      color: colour_ref.current,
      width: stroke_width(tool_ref.current, pressure),
      points: [{ x: event.clientX, y: event.clientY }],
    };
    request_paint();
  };
  const on_move = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const mark = in_progress.current;
    if (!mark) return;
    const point = { x: event.clientX, y: event.clientY };
    const freehand = mark.tool === "pen" || mark.tool === "highlighter";
    in_progress.current = { ...mark, points: freehand ? [...mark.points, point] : [mark.points[0], point] };
    request_paint();
  };
  const on_up = () => {
    const mark = in_progress.current;
    if (!mark) return;
    in_progress.current = null;
    set_history((h) => add_shape(h, mark));
    request_paint();
  };
  const on_cancel = () => {
    in_progress.current = null;
    request_paint();
  };

  const copying = copy_state === "copying";
  const copied = copy_state === "copied";
  const failure = typeof copy_state === "object" ? copy_state.failed : null;
  return (
    <div className="draw-sheet">
      <div className="draw-veil" />
      <canvas
        ref={canvas}
        className="draw-canvas"
        onPointerDown={on_down}
        onPointerMove={on_move}
        onPointerUp={on_up}
        onPointerCancel={on_cancel}
      />
      <div className="draw-dock">
        {failure !== null && <div className="draw-error">{failure}</div>}
        <div className="draw-toolbar" role="toolbar" aria-label="Drawing tools">
          {TOOLS.map(({ tool: t, tip, Icon }) => (
            <button key={t} className="draw-button" title={tip} aria-label={tip} aria-pressed={tool === t} onClick={() => set_tool(t)}>
              <Icon size={16} aria-hidden="true" />
            </button>
          ))}
          <span className="draw-separator" />
          {DRAW_COLOURS.map((c, i) => (
            <button
              key={c}
              className="draw-swatch"
              title={`Colour ${i + 1}`}
              aria-label={`Colour ${i + 1}`}
              aria-pressed={colour === c}
              style={{ background: c }}
              onClick={() => set_colour(c)}
            />
          ))}
          <span className="draw-separator" />
          <button className="draw-button" title="Undo (Ctrl+Z)" aria-label="Undo (Ctrl+Z)" disabled={history.past.length === 0} onClick={() => set_history(undo_history)}>
            <Undo2 size={16} aria-hidden="true" />
          </button>
          <button className="draw-button" title="Redo (Ctrl+Y)" aria-label="Redo (Ctrl+Y)" disabled={history.future.length === 0} onClick={() => set_history(redo_history)}>
            <Redo2 size={16} aria-hidden="true" />
          </button>
          <button className="draw-button" title="Clear" aria-label="Clear" disabled={history.shapes.length === 0} onClick={() => set_history(clear_shapes)}>
            <Trash2 size={16} aria-hidden="true" />
          </button>
          <span className="draw-separator" />
          <button className="draw-button draw-wide" title="Copy a screenshot with your drawing (Ctrl+C)" disabled={copying} onClick={copy}>
            {copied ? <Check size={16} aria-hidden="true" /> : <Copy size={16} aria-hidden="true" />}
            {copying ? "Copying\u2026" : copied ? "Copied" : "Copy"}
          </button>
          <button className="draw-button draw-wide draw-primary" title="Close (Esc)" onClick={close}>
            <X size={16} aria-hidden="true" /> Done
          </button>
        </div>
      </div>
    </div>
  );
}
