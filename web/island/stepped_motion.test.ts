import { describe, expect, it } from "vitest";
import { ENDLESS_MOTIONS } from "./endless_motions";
import { motion_value, stepped_time, type Motion } from "../shared/stepped_motion";

const by_selector = (selector: string): Motion => ENDLESS_MOTIONS.find((m) => m.selector === selector)!;
const wave = by_selector(".tour-hand");
const equaliser = by_selector(".equaliser.playing i");
const rock = by_selector(".phone.ringing .phone-icon");
const ring = by_selector(".ring-spin");

// The values the style sheets' keyframes gave at the same moments.
describe("motion_value", () => {
  it.each([
    { name: "a wave starts upright", motion: wave, at: 0, lead: 0, value: 0 },
    { name: "a wave reaches each of its stops", motion: wave, at: 0.22 * 2600, lead: 0, value: -8 },
    { name: "a wave rests after its last swing", motion: wave, at: 0.8 * 2600, lead: 0, value: 0 },
    { name: "the next round waves again", motion: wave, at: 2600 + 0.33 * 2600, lead: 0, value: 16 },
    { name: "an eased stretch is halfway at its middle", motion: rock, at: 225, lead: 0, value: 0 },
    { name: "a rock turns back after its middle stop", motion: rock, at: 450, lead: 0, value: 14 },
    { name: "an alternating motion rises in its first round", motion: equaliser, at: 900, lead: 0, value: 1 },
    { name: "and falls in its second", motion: equaliser, at: 1800 - 1e-9, lead: 0, value: 0.25 },
    { name: "a lead sets an element ahead", motion: equaliser, at: 300, lead: 600, value: 1 },
    { name: "a linear turn is proportional", motion: ring, at: 900 + 225, lead: 0, value: 0.25 },
  ])("$name", ({ motion, at, lead, value }) => {
    expect(motion_value(motion, at, lead)).toBeCloseTo(value, 6);
  });

  it("eases between stops as the style sheets did (ease-in-out: slow at both ends)", () => {
    const early = motion_value(rock, 45);
    expect(early - -14).toBeLessThan(28 * 0.1);
    expect(motion_value(rock, 450 - 45) - early).toBeGreaterThan(28 * 0.8);
  });
});

describe("stepped_time", () => {
  it("rounds down to the motion's step", () => {
    const theme = by_selector(':root[data-theme="neon"] .island:not(.black-notch)');
    expect([stepped_time(ring, 0), stepped_time(ring, 149.9), stepped_time(ring, 150), stepped_time(theme, 599)]).toEqual([0, 0, 150, 400]);
  });
});
