// The tray panel's one endless motion: while a focus session runs, the brand pill's glow
// shrinks from 14 px to 4 px and back every 2.4 s. A soft glow needs few steps.
import type { Motion } from "../shared/stepped_motion";

// Within 2 % of the style sheets' ease-in-out curve.
const ease_in_out = (x: number) => (1 - Math.cos(Math.PI * x)) / 2;

export const TRAY_MOTIONS: readonly Motion[] = [
  {
    selector: ".brand-pill.live",
    period_ms: 2400,
    step_ms: 200,
    easing: ease_in_out,
    stops: [
      [0, 14],
      [0.5, 4],
      [1, 14],
    ],
    style: (px) => ({ "--glow": `${px}px` }),
  },
];
