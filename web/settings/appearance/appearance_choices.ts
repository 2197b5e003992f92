// The Appearance section's fixed choices and the texts and values its controls show.
import { DEFAULT_APPEARANCE, theme_glass_fill } from "../../shared/defaults";
import type { AppearanceSettings, Settings } from "../../shared/types";
import type { SettingsPatch } from "../save_flow";

export const THEMES = [
  ["midnight", "Midnight"],
  ["graphite", "Graphite"],
  ["frost", "Frost"],
  ["aurora", "Aurora"],
  ["glass", "Liquid Glass"],
  ["crystal", "Crystal"],
  ["neon", "Neon"],
  ["tinted", "Tinted"],
] as const;

export const ACCENT_SWATCHES = ["#8b7bff", "#5b8cff", "#22c3ee", "#34d399", "#a3e635", "#fbbf24", "#fb7185", "#f472b6"];

// The Display list's entry standing for follow_cursor; never stored as a monitor name.
export const FOLLOW_MOUSE = "*follow-the-mouse*";

export function current_appearance(settings: Settings): AppearanceSettings {
  return settings.appearance ?? DEFAULT_APPEARANCE;
}

export function accent_is(swatch: string, accent: string): boolean {
  return swatch.toLowerCase() === accent.toLowerCase();
}

// What the colour input shows: it takes only #rrggbb.
export function colour_input_value(accent: string): string {
  return /^#[0-9a-f]{6}$/i.test(accent) ? accent.toLowerCase() : ACCENT_SWATCHES[0];
}

export interface GlassRow {
  value: number;
  hint: string;
}

export function glass_row(appearance: AppearanceSettings, theme: string): GlassRow {
  const own = appearance.glass_opacity === null || appearance.glass_opacity === undefined;
  const value = own ? theme_glass_fill(theme) : appearance.glass_opacity!;
  return { value, hint: `${value}% solid${own ? ", the theme's own" : ""}. Lower lets the desktop show through.` };
}

export function glow_hint(glow: number): string {
  return glow === 0 ? "Off. Accent-coloured light round the island." : `${glow}%`;
}

export function shadow_hint(shadow: number): string {
  return shadow === 100 ? "100%, the theme's own." : `${shadow}% of the theme's shadow.`;
}

export function hover_grow_hint(grow: number): string {
  return grow === 0 ? "Off. How much the closed island grows while you point at it." : `${grow} px`;
}

// The speed slider runs the other way from the duration: right is faster.
export const SPEED_SUM = 750;

export function speed_word(animation_ms: number): "Faster" | "Slower" | "Normal" {
  if (animation_ms < 250) return "Faster";
  if (animation_ms > 360) return "Slower";
  return "Normal";
}

export function speed_hint(animation_ms: number): string {
  return `${speed_word(animation_ms)}, about ${animation_ms} ms to open or close.`;
}

export interface DisplayOption {
  value: string;
  label: string;
}

export function display_label(name: string): string {
  return name.startsWith("\\\\.\\") ? name.slice(4) : name;
}

// A monitor as the native side describes it: the name stored in `monitor` and what a person reads.
export interface MonitorEntry {
  name: string;
  label: string;
}

// The entries of a describe_monitors reply; anything else in it is left out.
export function monitor_entries(reply: unknown): MonitorEntry[] {
  if (!Array.isArray(reply)) return [];
  return reply.flatMap((item: unknown) => {
    if (typeof item !== "object" || item === null) return [];
    const { name, label } = item as { name?: unknown; label?: unknown };
    if (typeof name !== "string") return [];
    return [{ name, label: typeof label === "string" && label !== "" ? label : display_label(name) }];
  });
}

export function display_options(monitors: readonly MonitorEntry[]): DisplayOption[] {
  return [
    { value: "", label: "Primary display" },
    ...monitors.map(({ name, label }) => ({ value: name, label })),
    { value: FOLLOW_MOUSE, label: "Follow the mouse" },
  ];
}

// A stored monitor that is not connected has no entry; the list then shows its first one.
export function display_value(settings: Settings, monitors: readonly MonitorEntry[]): string {
  if (current_appearance(settings).follow_cursor) return FOLLOW_MOUSE;
  return monitors.some((m) => m.name === settings.monitor) ? settings.monitor : "";
}

export function display_choice(value: string, settings: Settings): SettingsPatch {
  const appearance = current_appearance(settings);
  if (value === FOLLOW_MOUSE) return { appearance: { ...appearance, follow_cursor: true } };
  return { monitor: value, appearance: { ...appearance, follow_cursor: false } };
}
