// Turns a settings record into the look of a page. The root attributes and CSS variables
// written here are the whole contract with the pages' style sheets.
import { clamp } from "./clamp";
import { DEFAULT_APPEARANCE, size_scale } from "./defaults";
import type { AppearanceSettings, Settings } from "./types";

const DEFAULT_ACCENT_RGB: readonly [number, number, number] = [139, 123, 255];

function parse_hex_accent(accent: string): [number, number, number] | null {
  const m = /^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$/.exec(accent);
  if (!m) return null;
  return [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)];
}

export function accent_rgba(accent: string, alpha: number): string {
  const [r, g, b] = parse_hex_accent(accent) ?? DEFAULT_ACCENT_RGB;
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

function linear_channel(v: number): number {
  const s = v / 255;
  return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
}

// Dark text on light accents, white on dark ones (relative luminance as in WCAG).
export function on_accent_colour(accent: string): "#15151a" | "#fff" {
  const rgb = parse_hex_accent(accent);
  if (!rgb) return "#fff";
  const luminance =
    0.2126 * linear_channel(rgb[0]) + 0.7152 * linear_channel(rgb[1]) + 0.0722 * linear_channel(rgb[2]);
  return luminance > 0.4 ? "#15151a" : "#fff";
}

export function grain_opacity(a: AppearanceSettings): number {
  if (a.grain === "off") return 0;
  return Math.round(clamp(a.grain_strength, 0, 100) * 0.35) / 100;
}

export type UserStyleVars = Record<"--user-fill" | "--user-shadow" | "--user-glow" | "--grain-o", string | null>;

export function user_style_vars(a: AppearanceSettings): UserStyleVars {
  return {
    "--user-fill": a.glass_opacity === null || a.glass_opacity === undefined
      ? null
      : String(clamp(a.glass_opacity, 30, 100) / 100),
    "--user-shadow": a.shadow === 100 ? null : String(clamp(a.shadow, 0, 200) / 100),
    "--user-glow": a.glow > 0 ? String(clamp(a.glow, 0, 100) / 100) : null,
    "--grain-o": a.grain === "off" ? null : String(grain_opacity(a)),
  };
}

// Writes only what changed: every write to the root restyles the whole page, and most saves
// (a switch, a delay) leave the look as it was.
function set_attribute(target: Element, name: string, value: string | null): void {
  if (target.getAttribute(name) === value) return;
  if (value === null) target.removeAttribute(name);
  else target.setAttribute(name, value);
}

function set_variable(style: CSSStyleDeclaration, name: string, value: string | null): void {
  if (style.getPropertyValue(name) === (value ?? "")) return;
  if (value === null) style.removeProperty(name);
  else style.setProperty(name, value);
}

export function apply_theme(settings: Settings, target: HTMLElement = document.documentElement): void {
  const style = target.style;
  set_attribute(target, "data-theme", String(settings.theme));
  set_variable(style, "--accent", settings.accent);
  set_variable(style, "--accent-soft", accent_rgba(settings.accent, 0.22));
  set_variable(style, "--on-accent", on_accent_colour(settings.accent));
  set_variable(style, "--scale", String(size_scale(settings.size)));
  set_variable(style, "--top-offset", `${settings.top_offset}px`);
  const a = settings.appearance ?? DEFAULT_APPEARANCE;
  for (const [name, value] of Object.entries(user_style_vars(a))) set_variable(style, name, value);
  set_attribute(target, "data-shape", a.shape);
  set_attribute(target, "data-grain", a.grain);
  set_attribute(target, "data-clear", a.glass_opacity !== null && a.glass_opacity !== undefined ? "" : null);
  set_attribute(target, "data-glow", a.glow > 0 ? "" : null);
}
