// The island's endless motions: what moves, how, and how often. Every step is a redraw of the
// island, which under software rendering costs about as much for a small spot as for a larger
// one (a fresh bitmap, a round trip to the UI process and an upload to the display), so each
// moves as seldom as its look allows: the small busy motions (ring, bar, equaliser, phone,
// memo) about seven times a second, the tour's quick wave ten, the slowly turning theme layers
// a few times, and a motion standing still (the waving hand between waves) not at all.
// Motions shown together change on the ticks of the fastest of them (one redraw for all).
import { easeInOut, easeOut } from "motion";
import { turning_layer, type Motion } from "../shared/stepped_motion";

const linear = (x: number) => x;

// A ring turning 60 degrees a step, a bar or an equaliser's bars jumping: the look of a busy
// indicator, at two thirds of the redraws of 100 ms steps.
const BUSY_STEP_MS = 150;

// Which of its parent's children `el` is (1 for the first).
function child_number(el: Element): number {
  return Array.prototype.indexOf.call(el.parentElement?.children ?? [], el) + 1;
}

// The equaliser's bars are set out of step with one another.
const EQUALISER_LEADS: Record<number, number> = { 2: 300, 3: 600, 4: 150 };

export const ENDLESS_MOTIONS: readonly Motion[] = [
  // The ring of a progress without a value turns.
  {
    selector: ".ring-spin",
    period_ms: 900,
    step_ms: BUSY_STEP_MS,
    easing: linear,
    stops: [
      [0, 0],
      [1, 1],
    ],
    style: (turns) => ({ transform: `rotate(${turns}turn)` }),
  },
  // The bar of a progress without a value slides across.
  {
    selector: ".bar-busy .bar-fill",
    period_ms: 1150,
    step_ms: BUSY_STEP_MS,
    easing: easeInOut,
    stops: [
      [0, -110],
      [1, 300],
    ],
    style: (percent) => ({ transform: `translateX(${percent}%)` }),
  },
  // A playing track's equaliser bars rise and fall.
  {
    selector: ".equaliser.playing i",
    period_ms: 900,
    step_ms: BUSY_STEP_MS,
    easing: easeInOut,
    alternate: true,
    stops: [
      [0, 0.25],
      [1, 1],
    ],
    lead_ms: (el) => EQUALISER_LEADS[child_number(el)] ?? 0,
    style: (scale) => ({ transform: `scaleY(${scale})` }),
  },
  // A ringing phone rocks.
  {
    selector: ".phone.ringing .phone-icon",
    period_ms: 900,
    step_ms: BUSY_STEP_MS,
    easing: easeInOut,
    stops: [
      [0, -14],
      [0.5, 14],
      [1, -14],
    ],
    style: (deg) => ({ transform: `rotate(${deg}deg)` }),
  },
  // A disc behind the recording microphone grows 6 px beyond it and fades.
  {
    selector: ".memo-mic",
    period_ms: 1600,
    step_ms: BUSY_STEP_MS,
    easing: easeOut,
    stops: [
      [0, 0],
      [1, 1],
    ],
    style: (p) => ({ "--pulse-scale": String(1 + p * (12 / 36)), "--pulse-opacity": String(1 - p) }),
  },
  // The tour's invitation waves, then rests.
  {
    selector: ".tour-hand",
    period_ms: 2600,
    step_ms: 100,
    easing: easeInOut,
    stops: [
      [0, 0],
      [0.11, 16],
      [0.22, -8],
      [0.33, 16],
      [0.44, -8],
      [0.55, 0],
      [1, 0],
    ],
    style: (deg) => ({ transform: `rotate(${deg}deg)` }),
  },
  // The aurora's faint colours turn once in 12 s, 30 degrees a second: a shift too soft to show
  // as a jump, and each of its steps redraws the whole frame.
  turning_layer(':root[data-theme="aurora"] .island:not(.black-notch)', 12_000, 1000),
  // The neon band runs round the frame once in 6 s, 12 degrees a step.
  turning_layer(':root[data-theme="neon"] .island:not(.black-notch)', 6_000, 200),
];
