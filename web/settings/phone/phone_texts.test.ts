import { describe, expect, it } from "vitest";
import { bridge_port, device_hint, last_seen_text, offer_time_text, seconds_left, type PairedPhone } from "./phone_texts";

const NOW = Date.UTC(2025, 2, 14, 9, 30, 0);

describe("last_seen_text", () => {
  it.each([
    [null, "never"],
    [undefined, "never"],
    [0, "never"],
    [NOW, "just now"],
    [NOW + 5000, "just now"],
    [NOW - 29_000, "just now"],
    [NOW - 59_499, "just now"],
    [NOW - 59_500, "1 min ago"],
    [NOW - 90_000, "1 min ago"],
    [NOW - 3_599_000, "59 min ago"],
    [NOW - 7_200_000, "2 h ago"],
    [NOW - 86_399_000, "23 h ago"],
  ])("%s", (ts, text) => {
    expect(last_seen_text(ts, NOW)).toBe(text);
  });

  it("a day or more gives the date in the locale's short form", () => {
    const two_days = NOW - 2 * 86_400_000;
    expect(last_seen_text(two_days, NOW, "en-GB")).toBe("12/03/2025");
    expect(last_seen_text(two_days, NOW, "en-US")).toBe("3/12/25");
  });
});

describe("the pairing offer's countdown", () => {
  const EXPIRES = NOW + 300_000;
  it.each([
    [NOW, 300, "5:00"],
    [NOW + 1, 300, "5:00"],
    [NOW + 1000, 299, "4:59"],
    [NOW + 240_500, 60, "1:00"],
    [NOW + 299_001, 1, "0:01"],
    [EXPIRES, 0, "0:00"],
    [EXPIRES + 90_000, 0, "0:00"],
  ])("at %i: %i s, %s", (clock, left, text) => {
    expect(seconds_left(EXPIRES, clock)).toBe(left);
    expect(offer_time_text(left)).toBe(text);
  });
});

describe("phone texts", () => {
  it.each([
    ["0.0.0.0:47801", "47801"],
    ["[::1]:47801", "47801"],
    ["47801", "47801"],
    [null, ""],
  ])("the port of %j is %j", (address, port) => {
    expect(bridge_port(address)).toBe(port);
  });

  const phone = (fields: Partial<PairedPhone>): PairedPhone => ({
    id: "p1",
    name: "Pixel",
    connected: true,
    last_seen: NOW - 90_000,
    battery: null,
    ...fields,
  });
  it.each([
    [phone({}), "Connected"],
    [phone({ battery: { percent: 64, charging: false } }), "Connected · battery 64%"],
    [phone({ battery: { percent: 100, charging: true } }), "Connected · battery 100%, charging"],
    [phone({ connected: false, battery: { percent: 64, charging: true } }), "Last seen 1 min ago"],
    [phone({ connected: false, last_seen: null }), "Last seen never"],
  ])("%j: %s", (device, hint) => {
    expect(device_hint(device, NOW)).toBe(hint);
  });
});
