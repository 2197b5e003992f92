// The settings page's endless motions: the neon band of the island preview turns once in 6 s,
// and a live status dot's glow swells and fades every 2.4 s. Both are soft, slow changes: five
// steps a second are enough.
import { cubicBezier } from "motion";
import { turning_layer, type Motion } from "../shared/stepped_motion";

// The page's --ease curve.
const ease = cubicBezier(0.2, 0.8, 0.2, 1);

export const SETTINGS_MOTIONS: readonly Motion[] = [
  turning_layer(':root[data-theme="neon"] .preview-island:not([data-black-notch]) .preview-ring', 6_000, 200),
  {
    selector: ".status-dot[data-on]",
    period_ms: 2400,
    step_ms: 200,
    easing: ease,
    stops: [
      [0, 0],
      [0.5, 1],
      [1, 0],
    ],
    style: (p) => ({ "--glow": String(p) }),
  },
];

// What the motions' selectors read besides the elements themselves.
export const SETTINGS_MOTION_ATTRIBUTES = ["class", "data-theme", "data-black-notch", "data-on"];
