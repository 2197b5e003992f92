import { readFileSync } from "node:fs";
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

  // The application refuses a name outside its own list: the two lists are the same.
  it("are the names the application takes", () => {
    const source = readFileSync(new URL("../../core/activity/builtin_icon_names.cpp", import.meta.url), "utf8");
    const block = source.slice(source.indexOf("kNames = {"), source.indexOf("};", source.indexOf("kNames = {")));
    const names = [...block.matchAll(/"([a-z0-9-]+)"/g)].map((m) => m[1]);
    expect(names).toEqual(Object.keys(BUILTIN_ICONS).sort());
  });
});
