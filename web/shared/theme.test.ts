import { describe, expect, it } from "vitest";
import { DEFAULT_APPEARANCE, DEFAULT_SETTINGS } from "./defaults";
import { FakeRoot } from "./fake_root";
import { accent_rgba, apply_theme, grain_opacity, on_accent_colour, user_style_vars } from "./theme";
import type { AppearanceSettings, Settings } from "./types";

function themed(settings: Settings): FakeRoot {
  const root = new FakeRoot();
  apply_theme(settings, root.as_element());
  return root;
}

function with_appearance(patch: Partial<AppearanceSettings>): Settings {
  return { ...DEFAULT_SETTINGS, appearance: { ...DEFAULT_APPEARANCE, ...patch } };
}

describe("apply_theme", () => {
  it.each(["midnight", "graphite", "frost", "aurora", "glass", "crystal", "neon", "tinted"])(
    "writes theme %s with the default look",
    (theme) => {
      const root = themed({ ...DEFAULT_SETTINGS, theme });
      expect(Object.fromEntries(root.attributes)).toEqual({
        "data-theme": theme,
        "data-shape": "pill",
        "data-grain": "off",
      });
      expect(Object.fromEntries(root.variables)).toEqual({
        "--accent": "#8b7bff",
        "--accent-soft": "rgba(139, 123, 255, 0.22)",
        "--on-accent": "#fff",
        "--scale": "1",
        "--top-offset": "6px",
      });
    },
  );

  it.each([
    ["#8b7bff", "rgba(139, 123, 255, 0.22)", "#fff"],
    ["#FFCC00", "rgba(255, 204, 0, 0.22)", "#15151a"],
    ["#34c759", "rgba(52, 199, 89, 0.22)", "#15151a"],
    ["#ffffff", "rgba(255, 255, 255, 0.22)", "#15151a"],
    ["#000000", "rgba(0, 0, 0, 0.22)", "#fff"],
    ["#abc", "rgba(139, 123, 255, 0.22)", "#fff"],
    ["tomato", "rgba(139, 123, 255, 0.22)", "#fff"],
    ["#34c7591", "rgba(139, 123, 255, 0.22)", "#fff"],
  ])("accent %s gives soft %s and on-accent %s", (accent, soft, on) => {
    const root = themed({ ...DEFAULT_SETTINGS, accent });
    expect(root.variables.get("--accent")).toBe(accent);
    expect(root.variables.get("--accent-soft")).toBe(soft);
    expect(root.variables.get("--on-accent")).toBe(on);
  });

  it.each([
    ["small", "0.9"],
    ["medium", "1"],
    ["large", "1.15"],
    ["huge", "1"],
  ])("size %s scales by %s", (size, scale) => {
    expect(themed({ ...DEFAULT_SETTINGS, size }).variables.get("--scale")).toBe(scale);
  });

  it("writes the offset in pixels and themes a record without appearance with the defaults", () => {
    const { appearance: _, ...without } = { ...DEFAULT_SETTINGS, top_offset: 14 };
    const root = themed(without as Settings);
    expect(root.variables.get("--top-offset")).toBe("14px");
    expect(root.attributes.get("data-shape")).toBe("pill");
    expect(root.variables.has("--user-shadow")).toBe(false);
  });

  it.each<[string, Partial<AppearanceSettings>, Record<string, string | undefined>, Record<string, boolean>]>([
    ["shadow 100 leaves no variable", { shadow: 100 }, { "--user-shadow": undefined }, {}],
    ["shadow 0 writes 0", { shadow: 0 }, { "--user-shadow": "0" }, {}],
    ["shadow 150 writes 1.5", { shadow: 150 }, { "--user-shadow": "1.5" }, {}],
    ["shadow 999 is limited to 2", { shadow: 999 }, { "--user-shadow": "2" }, {}],
    ["glow 0 leaves none", { glow: 0 }, { "--user-glow": undefined }, { "data-glow": false }],
    ["glow 40", { glow: 40 }, { "--user-glow": "0.4" }, { "data-glow": true }],
    ["glass 74", { glass_opacity: 74 }, { "--user-fill": "0.74" }, { "data-clear": true }],
    ["glass 10 is raised to 0.3", { glass_opacity: 10 }, { "--user-fill": "0.3" }, { "data-clear": true }],
    ["glass null", { glass_opacity: null }, { "--user-fill": undefined }, { "data-clear": false }],
    ["fine grain at 1 is on but invisible", { grain: "fine", grain_strength: 1 }, { "--grain-o": "0" }, {}],
    ["coarse grain at 40", { grain: "coarse", grain_strength: 40 }, { "--grain-o": "0.14" }, {}],
    ["grain off ignores strength", { grain: "off", grain_strength: 90 }, { "--grain-o": undefined }, {}],
  ])("%s", (_name, patch, variables, flags) => {
    const root = themed(with_appearance(patch));
    for (const [name, value] of Object.entries(variables)) expect(root.variables.get(name)).toBe(value);
    for (const [name, on] of Object.entries(flags)) {
      expect(root.attributes.has(name)).toBe(on);
      if (on) expect(root.attributes.get(name)).toBe("");
    }
  });

  it("removes what a previous theme set once the setting is back to neutral", () => {
    const root = new FakeRoot();
    apply_theme(with_appearance({ glass_opacity: 60, glow: 30, shadow: 0, grain: "fine", shape: "notch" }), root.as_element());
    expect(root.attributes.get("data-shape")).toBe("notch");
    apply_theme(DEFAULT_SETTINGS, root.as_element());
    expect([...root.variables.keys()].sort()).toEqual(["--accent", "--accent-soft", "--on-accent", "--scale", "--top-offset"]);
    expect([...root.attributes.keys()].sort()).toEqual(["data-grain", "data-shape", "data-theme"]);
    expect(root.attributes.get("data-shape")).toBe("pill");
  });

  it("writes only what changed, so a save that keeps the look restyles nothing", () => {
    const root = new FakeRoot();
    const glowing = with_appearance({ glow: 30, grain: "fine" });
    apply_theme(glowing, root.as_element());
    root.writes = 0;
    apply_theme({ ...glowing, show_clock: false, expand_on_hover: false }, root.as_element());
    expect(root.writes).toBe(0);
    apply_theme(with_appearance({ glow: 31, grain: "fine" }), root.as_element());
    expect(root.writes).toBe(1);
    expect(root.variables.get("--user-glow")).toBe("0.31");
  });
});

describe("theme numbers", () => {
  it.each([
    [40, 0.14],
    [50, 0.18],
    [100, 0.35],
    [1, 0],
    [250, 0.35],
    [Number.NaN, 0],
  ])("grain strength %s gives opacity %s", (strength, opacity) => {
    expect(grain_opacity({ ...DEFAULT_APPEARANCE, grain: "fine", grain_strength: strength })).toBe(opacity);
  });

  it("treats damaged numbers as their lower bound", () => {
    const vars = user_style_vars({
      ...DEFAULT_APPEARANCE,
      glass_opacity: Number.NaN,
      shadow: Number.POSITIVE_INFINITY,
      glow: 150,
    });
    expect(vars).toEqual({ "--user-fill": "0.3", "--user-shadow": "0", "--user-glow": "1", "--grain-o": null });
  });

  it("accent helpers", () => {
    expect(accent_rgba("#0a0B0c", 0.5)).toBe("rgba(10, 11, 12, 0.5)");
    expect(on_accent_colour("#8b7bff")).toBe("#fff");
    expect(on_accent_colour("#34c759")).toBe("#15151a");
  });
});
