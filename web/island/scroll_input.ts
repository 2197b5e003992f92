// The wheel and the keys that scroll the island's lists a whole card or row at a time: a wheel
// notch or about as much touchpad travel is one step, the arrows one step, Page Up and Page Down
// a page, Home and End the ends. Keys typed into a field are the field's.
import { useEffect, useRef, type WheelEvent } from "react";

export interface ScrollMoves {
  step(by: 1 | -1): void;
  page(by: 1 | -1): void;
  end(which: "top" | "bottom"): void;
}

// Pixels of wheel travel for one step: less than a notch of any wheel, several touchpad events.
export const WHEEL_STEP_PX = 40;
const LINE_PX = 16;
const PAGE_PX = 400;

// The travel gathered so far and the step it makes: one step in the direction of the travel once
// it reaches WHEEL_STEP_PX, then it starts again; a turn of direction starts again too.
export function wheel_travel(gathered: number, delta_y: number, delta_mode: number): { gathered: number; step: 0 | 1 | -1 } {
  const px = delta_y * (delta_mode === 1 ? LINE_PX : delta_mode === 2 ? PAGE_PX : 1);
  const total = Math.sign(px) !== Math.sign(gathered) ? px : gathered + px;
  if (Math.abs(total) < WHEEL_STEP_PX) return { gathered: total, step: 0 };
  return { gathered: 0, step: total > 0 ? 1 : -1 };
}

export function is_text_target(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || (target instanceof HTMLElement && target.isContentEditable);
}

export function key_move(key: string, moves: ScrollMoves): boolean {
  switch (key) {
    case "ArrowDown":
      moves.step(1);
      return true;
    case "ArrowUp":
      moves.step(-1);
      return true;
    case "PageDown":
      moves.page(1);
      return true;
    case "PageUp":
      moves.page(-1);
      return true;
    case "Home":
      moves.end("top");
      return true;
    case "End":
      moves.end("bottom");
      return true;
    default:
      return false;
  }
}

// The keys anywhere in the page move the list while it is mounted; the handler returned is for the
// wheel over the list.
export function use_scroll_input(moves: ScrollMoves): (e: WheelEvent<HTMLElement>) => void {
  const latest = useRef(moves);
  latest.current = moves;
  const gathered = useRef(0);
  useEffect(() => {
    const on_key = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || is_text_target(e.target)) return;
      if (key_move(e.key, latest.current)) e.preventDefault();
    };
    document.addEventListener("keydown", on_key);
    return () => document.removeEventListener("keydown", on_key);
  }, []);
  return (e) => {
    const travel = wheel_travel(gathered.current, e.deltaY, e.deltaMode);
    gathered.current = travel.gathered;
    if (travel.step !== 0) latest.current.step(travel.step);
  };
}
