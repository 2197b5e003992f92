import { describe, expect, it } from "vitest";
import { BUILTIN_ICONS } from "./builtin_icons";

describe("built-in icons", () => {
  it("accepts exactly the 52 documented keys", () => {
    expect(Object.keys(BUILTIN_ICONS).sort()).toEqual(
      [
        "alert", "battery", "battery-charging", "battery-warning", "bell", "bluetooth", "bot", "car", "check", "clock",
        "code", "download", "git", "build", "calendar", "camera", "coffee", "gamepad", "headphones", "image", "keyboard",
        "laptop", "moon", "mouse", "speaker", "watch", "info", "mail", "message", "mic", "mic-off", "music", "package",
        "phone", "play", "qr", "rocket", "rupee", "sparkles", "focus", "food", "terminal", "text", "timer", "upload",
        "video", "volume", "volume-1", "volume-2", "volume-x", "x", "zap",
      ].sort(),
    );
    expect(Object.values(BUILTIN_ICONS).every((icon) => icon !== undefined)).toBe(true);
  });
});
