import { describe, expect, it } from "vitest";
import { minutes_to_time_text, time_text_to_minutes } from "./time_text";

describe("quiet hours time texts", () => {
  it.each([
    [0, "00:00"],
    [420, "07:00"],
    [605, "10:05"],
    [1320, "22:00"],
    [1439, "23:59"],
  ])("%i minutes read %s and back", (minutes, text) => {
    expect(minutes_to_time_text(minutes)).toBe(text);
    expect(time_text_to_minutes(text)).toBe(minutes);
  });

  it.each(["", "22", "22:", ":30", "aa:bb", "22:00 ", "-1:00", "7.5:00"])("%j is not a time", (text) => {
    expect(time_text_to_minutes(text)).toBeNull();
  });

  it("reads any two numbers, as the field may hand them over", () => {
    expect(time_text_to_minutes("7:5")).toBe(425);
  });
});
