// Endless motions moved a step at a time from a timer. They are not CSS animations: WebKitGTK
// keeps its frame clock running for as long as a page holds one (even a paused one it is only
// told the time of), which wakes the web process and the UI process hundreds of times a second.
// Here each step is one style write and one small redraw; a step that changes nothing writes
// nothing, and nothing runs while no moving element is on the page, the page is hidden, or the
// user asked for reduced motion.

export type Easing = (x: number) => number;

export interface Motion {
  // The elements it moves.
  selector: string;
  period_ms: number;
  // How often it moves on: often enough for the eye, and no more.
  step_ms: number;
  // Eases each stretch between two stops, as a CSS animation's timing function does.
  easing: Easing;
  // Odd rounds run backwards.
  alternate?: boolean;
  // [offset in the round (0..1), value], from 0 to 1.
  stops: ReadonlyArray<readonly [number, number]>;
  // How far an element is ahead of the shared time (a CSS animation's negative delay).
  lead_ms?: (el: Element) => number;
  // The style properties that show a value (custom properties reach pseudo-elements).
  style: (value: number) => Record<string, string>;
}

// A layer whose conic gradient turns once a period by its start angle, read from --turn.
export function turning_layer(selector: string, period_ms: number, step_ms: number): Motion {
  return {
    selector,
    period_ms,
    step_ms,
    easing: (x) => x,
    stops: [
      [0, 0],
      [1, 1],
    ],
    style: (turns) => ({ "--turn": `${turns}turn` }),
  };
}

// The value of `motion` at `elapsed` ms of shared time for an element `lead_ms` ahead.
export function motion_value(motion: Motion, elapsed: number, lead_ms = 0): number {
  const t = elapsed + lead_ms;
  const round = Math.floor(t / motion.period_ms);
  let p = t / motion.period_ms - round;
  if (motion.alternate && round % 2 !== 0) p = 1 - p;
  const stops = motion.stops;
  let i = 1;
  while (i < stops.length - 1 && stops[i][0] <= p) i += 1;
  const [from_at, from] = stops[i - 1];
  const [to_at, to] = stops[i];
  const x = to_at > from_at ? (p - from_at) / (to_at - from_at) : 1;
  return from + (to - from) * motion.easing(Math.min(1, Math.max(0, x)));
}

// Shared time rounded down to the motion's step: every motion steps on the same ticks.
export function stepped_time(motion: Motion, elapsed: number): number {
  return Math.floor(elapsed / motion.step_ms) * motion.step_ms;
}

function round_value(value: number): number {
  return Math.round(value * 1000) / 1000;
}

type Written = Map<HTMLElement, Record<string, string>>;

// A change a view makes at a time of its own (a clock's next second) is made on the first step of
// the motions at or after that time while any run, in the same task as the step: one redraw for
// both, where two timers a few ms apart make two. Without motions it has a timer of its own.
interface Waiting {
  at: number; // Date.now() time
  run: () => void;
  timer?: ReturnType<typeof setTimeout>;
}
const waiting = new Set<Waiting>();
let stepping = false;

function arm_alone(w: Waiting) {
  w.timer = setTimeout(() => {
    waiting.delete(w);
    w.run();
  }, Math.max(0, w.at - Date.now()));
}

// Runs `run` at `at` (a Date.now() time), or on the first motion step after it; the returned
// function cancels it.
export function at_or_after(at: number, run: () => void): () => void {
  const w: Waiting = { at, run };
  waiting.add(w);
  if (!stepping) arm_alone(w);
  return () => {
    clearTimeout(w.timer);
    waiting.delete(w);
  };
}

function set_stepping(on: boolean) {
  stepping = on;
  for (const w of waiting) {
    clearTimeout(w.timer);
    w.timer = undefined;
    if (!on) arm_alone(w);
  }
}

function run_waiting() {
  const now = Date.now();
  for (const w of [...waiting]) {
    if (w.at > now || !waiting.has(w)) continue;
    waiting.delete(w);
    w.run();
  }
}

// Writes each motion's style on its elements for `elapsed` ms; clears what `before` wrote on
// elements that no longer move. Returns what is written now, and the shortest step among the
// motions present (null with none).
export function apply_motions(
  doc: Document,
  motions: readonly Motion[],
  elapsed: number,
  before: Written,
): { written: Written; step_ms: number | null } {
  const written: Written = new Map();
  let step_ms: number | null = null;
  for (const motion of motions) {
    const elements = doc.querySelectorAll<HTMLElement>(motion.selector);
    if (elements.length === 0) continue;
    step_ms = Math.min(step_ms ?? Infinity, motion.step_ms);
    const at = stepped_time(motion, elapsed);
    for (const el of elements) {
      const style = motion.style(round_value(motion_value(motion, at, motion.lead_ms?.(el) ?? 0)));
      const last = before.get(el);
      for (const [name, value] of Object.entries(style)) {
        if (last?.[name] !== value) el.style.setProperty(name, value);
      }
      written.set(el, { ...written.get(el), ...style });
    }
  }
  for (const [el, style] of before) {
    if (written.has(el)) continue;
    for (const name of Object.keys(style)) el.style.removeProperty(name);
  }
  return { written, step_ms };
}

// Moves `motions` on `doc` until the returned function is called. Elements that appear or begin
// to match (through one of `attributes`: a class, the theme) are found through the page's changes.
export function start_stepped_motion(
  doc: Document,
  motions: readonly Motion[],
  attributes: readonly string[] = ["class", "data-theme"],
): () => void {
  const origin = performance.now();
  const reduced = doc.defaultView?.matchMedia?.("(prefers-reduced-motion: reduce)");
  let written: Written = new Map();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const halt = () => {
    clearTimeout(timer);
    timer = undefined;
  };
  // Hands what waits for a step back to timers of its own.
  const stop_stepping = () => {
    if (stepping) set_stepping(false);
  };
  const run = () => {
    halt();
    if (stepping) run_waiting();
    if (doc.visibilityState === "hidden") return stop_stepping();
    const elapsed = reduced?.matches ? null : performance.now() - origin;
    const result = apply_motions(doc, elapsed === null ? [] : motions, elapsed ?? 0, written);
    written = result.written;
    if (elapsed === null || result.step_ms === null) return stop_stepping();
    if (!stepping) set_stepping(true);
    // On the next step boundary of the fastest motion present.
    const next = (Math.floor(elapsed / result.step_ms) + 1) * result.step_ms;
    timer = setTimeout(run, next - elapsed);
  };


  // Our own style writes are not among the attributes watched.
  const observer = new MutationObserver(run);
  observer.observe(doc.documentElement, { subtree: true, childList: true, attributeFilter: [...attributes] });
  doc.addEventListener("visibilitychange", run);
  reduced?.addEventListener?.("change", run);
  run();
  return () => {
    observer.disconnect();
    doc.removeEventListener("visibilitychange", run);
    reduced?.removeEventListener?.("change", run);
    halt();
    stop_stepping();
  };
}
