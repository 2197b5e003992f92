import { describe, expect, it } from "vitest";
import { wheel_travel } from "./scroll_input";

describe("wheel_travel", () => {
  it.each([
    // gathered, deltaY, deltaMode, result
    { name: "a wheel notch is a step", at: 0, dy: 100, mode: 0, out: { gathered: 0, step: 1 } },
    { name: "a notch up is a step up", at: 0, dy: -53, mode: 0, out: { gathered: 0, step: -1 } },
    { name: "touchpad travel gathers", at: 0, dy: 12, mode: 0, out: { gathered: 12, step: 0 } },
    { name: "until it makes a step", at: 30, dy: 12, mode: 0, out: { gathered: 0, step: 1 } },
    { name: "a turn starts again", at: 30, dy: -12, mode: 0, out: { gathered: -12, step: 0 } },
    { name: "three lines are a step", at: 0, dy: 3, mode: 1, out: { gathered: 0, step: 1 } },
    { name: "a page is one step", at: 0, dy: -1, mode: 2, out: { gathered: 0, step: -1 } },
    { name: "sideways travel is nothing", at: 20, dy: 0, mode: 0, out: { gathered: 0, step: 0 } },
  ])("$name", ({ at, dy, mode, out }) => {
    expect(wheel_travel(at, dy, mode)).toEqual(out);
  });
});
