import { describe, expect, it } from "vitest";
import { DEFAULT_APPEARANCE, DEFAULT_SETTINGS } from "../../shared/defaults";
import type { Settings } from "../../shared/types";
import {
  FOLLOW_MOUSE,
  SPEED_SUM,
  colour_input_value,
  display_choice,
  display_options,
  display_value,
  glass_row,
  monitor_entries,
  glow_hint,
  shadow_hint,
  speed_hint,
} from "./appearance_choices";

function with_appearance(fields: Partial<typeof DEFAULT_APPEARANCE>, top: Partial<Settings> = {}): Settings {
  return { ...DEFAULT_SETTINGS, ...top, appearance: { ...DEFAULT_APPEARANCE, ...fields } };
}

describe("appearance texts", () => {
  it.each([
    [600, 150, "Faster, about 150 ms to open or close."],
    [150, 600, "Slower, about 600 ms to open or close."],
    [450, 300, "Normal, about 300 ms to open or close."],
    [500, 250, "Normal, about 250 ms to open or close."],
    [390, 360, "Normal, about 360 ms to open or close."],
    [510, 240, "Faster, about 240 ms to open or close."],
    [380, 370, "Slower, about 370 ms to open or close."],
  ])("the speed slider at %i stores %i ms: %s", (slider, stored, hint) => {
    expect(SPEED_SUM - slider).toBe(stored);
    expect(speed_hint(stored)).toBe(hint);
  });

  it.each([
    [{ glass_opacity: null }, "glass", 74, "74% solid, the theme's own. Lower lets the desktop show through."],
    [{ glass_opacity: null }, "crystal", 80, "80% solid, the theme's own. Lower lets the desktop show through."],
    [{ glass_opacity: null }, "midnight", 100, "100% solid, the theme's own. Lower lets the desktop show through."],
    [{ glass_opacity: null }, "no-such-theme", 100, "100% solid, the theme's own. Lower lets the desktop show through."],
    [{ glass_opacity: 45 }, "glass", 45, "45% solid. Lower lets the desktop show through."],
  ])("glass %o on %s shows %i", (fields, theme, value, hint) => {
    expect(glass_row({ ...DEFAULT_APPEARANCE, ...fields }, theme)).toEqual({ value, hint });
  });

  it("words glow and shadow at their special values", () => {
    expect([glow_hint(0), glow_hint(35)]).toEqual(["Off. Accent-coloured light round the island.", "35%"]);
    expect([shadow_hint(100), shadow_hint(150), shadow_hint(0)]).toEqual([
      "100%, the theme's own.",
      "150% of the theme's shadow.",
      "0% of the theme's shadow.",
    ]);
  });

  it("gives the colour input only #rrggbb, in lower case", () => {
    expect(colour_input_value("#FFCC00")).toBe("#ffcc00");
    expect(colour_input_value("red")).toBe("#8b7bff");
  });
});

describe("Display list", () => {
  const monitors = monitor_entries([
    { name: "\\\\.\\DISPLAY1" },
    { name: "HDMI-1", label: "27-inch display · 2560×1440" },
  ]);

  it("offers the primary display, each monitor by what it is, then following the mouse", () => {
    expect(display_options(monitors)).toEqual([
      { value: "", label: "Primary display" },
      { value: "\\\\.\\DISPLAY1", label: "DISPLAY1" },
      { value: "HDMI-1", label: "27-inch display · 2560×1440" },
      { value: FOLLOW_MOUSE, label: "Follow the mouse" },
    ]);
    expect(display_options([]).map((o) => o.label)).toEqual(["Primary display", "Follow the mouse"]);
  });

  it("reads only well-formed monitor entries", () => {
    expect(monitor_entries([{ name: "DP-1", label: "" }, { label: "x" }, "HDMI-1", null, { name: 3 }])).toEqual([
      { name: "DP-1", label: "DP-1" },
    ]);
    expect(monitor_entries({ name: "DP-1" })).toEqual([]);
  });

  it.each([
    [with_appearance({}, { monitor: "HDMI-1" }), "HDMI-1"],
    [with_appearance({}, { monitor: "DP-9" }), ""],
    [with_appearance({ follow_cursor: true }, { monitor: "HDMI-1" }), FOLLOW_MOUSE],
    [{ ...DEFAULT_SETTINGS, appearance: undefined, monitor: "HDMI-1" }, "HDMI-1"],
  ])("shows %#", (settings, shown) => {
    expect(display_value(settings, monitors)).toBe(shown);
  });

  it("following the mouse keeps the stored monitor; any other entry stores it and stops following", () => {
    const settings = with_appearance({ follow_cursor: false, glow: 20 }, { monitor: "DP-9" });
    expect(display_choice(FOLLOW_MOUSE, settings)).toEqual({
      appearance: { ...settings.appearance, follow_cursor: true },
    });
    const following = with_appearance({ follow_cursor: true, glow: 20 }, { monitor: "DP-9" });
    expect(display_choice("", following)).toEqual({ monitor: "", appearance: { ...following.appearance, follow_cursor: false } });
    expect(display_choice("HDMI-1", following)).toEqual({
      monitor: "HDMI-1",
      appearance: { ...following.appearance, follow_cursor: false },
    });
  });
});
