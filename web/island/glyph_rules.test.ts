import { describe, expect, it } from "vitest";
import { DEFAULT_PHONE_LIVE } from "../shared/defaults";
import { battery_tone, phone_low, phone_tooltip, weather_icon, weather_temp_text, weather_tooltip } from "./glyph_rules";

describe("weather", () => {
  it.each([
    [0, true, "sun"],
    [1, false, "moon"],
    [2, true, "cloud-sun"],
    [2, false, "cloud-moon"],
    [3, true, "cloud"],
    [45, true, "fog"],
    [48, true, "fog"],
    [51, true, "drizzle"],
    [57, true, "drizzle"],
    [61, true, "rain"],
    [67, true, "rain"],
    [80, true, "rain"],
    [82, true, "rain"],
    [71, true, "snow"],
    [77, true, "snow"],
    [85, true, "snow"],
    [86, true, "snow"],
    [95, true, "lightning"],
    [99, false, "lightning"],
    [4, true, "cloud"],
    [83, true, "cloud"],
  ])("code %i (day %s) shows %s", (code, is_day, icon) => expect(weather_icon(code, is_day)).toBe(icon));

  const w = { place: "Oslo", temp: 3.6, high: 7.5, low: -1.4, code: 3, is_day: true, summary: "Overcast", fahrenheit: false };
  it("texts in Celsius and Fahrenheit, an empty summary says Weather", () => {
    expect(weather_temp_text(w)).toBe("4°");
    expect(weather_tooltip(w)).toBe("Overcast · Oslo · H 8° L -1°");
    const f = { ...w, fahrenheit: true, summary: "" };
    expect(weather_temp_text(f)).toBe("4°F");
    expect(weather_tooltip(f)).toBe("Weather · Oslo · H 8°F L -1°F");
  });
});

describe("battery and phone", () => {
  it.each([
    [{ percent: 15, charging: true }, "success"],
    [{ percent: 20, charging: false }, "error"],
    [{ percent: 21, charging: false }, "fg"],
  ])("%o is drawn %s", (b, tone) => expect(battery_tone(b)).toBe(tone));

  it.each([
    [{ ...DEFAULT_PHONE_LIVE, connected: true }, "Phone · connected", false],
    [{ ...DEFAULT_PHONE_LIVE, connected: true, name: "Pixel", battery: { percent: 64, charging: true } }, "Pixel · 64%, charging", false],
    [{ ...DEFAULT_PHONE_LIVE, connected: true, name: "Pixel", battery: { percent: 12, charging: false } }, "Pixel · 12%", true],
  ])("%o has the tooltip %s", (phone, tooltip, low) => {
    expect(phone_tooltip(phone)).toBe(tooltip);
    expect(phone_low(phone)).toBe(low);
  });
});
