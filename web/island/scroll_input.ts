// The wheel and the keys that scroll the island's lists a whole card or row at a time: a wheel
// notch or about as much touchpad travel is one step, the arrows one step, Page Up and Page Down
// a page, Home and End the ends. Keys typed into a field are the field's.
import { useEffect, useRef } from "react";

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

// The wheel and the keys anywhere in the page move the list while it is mounted: the window is cut
// to the island, and one list shows at a time.
export function use_scroll_input(moves: ScrollMoves): void {
  const latest = useRef(moves);
  latest.current = moves;
  useEffect(() => {
    let gathered = 0;
    const on_wheel = (e: WheelEvent) => {
      const travel = wheel_travel(gathered, e.deltaY, e.deltaMode);
      gathered = travel.gathered;
      if (travel.step !== 0) latest.current.step(travel.step);
    };
    const on_key = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || is_text_target(e.target)) return;
      if (key_move(e.key, latest.current)) e.preventDefault();
    };
    document.addEventListener("wheel", on_wheel, { passive: true });
    document.addEventListener("keydown", on_key);
    return () => {
      document.removeEventListener("wheel", on_wheel);
      document.removeEventListener("keydown", on_key);
    };
  }, []);
}
