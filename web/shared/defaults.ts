// What a page shows before the application has answered, and the fixed tables the theme reads.
import type { AppearanceSettings, PhoneLive, Settings } from "./types";

export const DEFAULT_APPEARANCE: AppearanceSettings = {
  glass_opacity: null,
  grain: "off",
  grain_strength: 40,
  glow: 0,
  shadow: 100,
  shape: "pill",
  black_notch: false,
  hover_grow: 0,
  animation_ms: 300,
  easing: "spring",
  hover_delay_ms: 70,
  collapse_grace_ms: 260,
  follow_cursor: false,
  reserve_space: false,
};

export const DEFAULT_SETTINGS: Settings = {
  version: 1,
  theme: "midnight",
  accent: "#8b7bff",
  size: "medium",
  idle_style: "pill",
  show_clock: true,
  use_24h_clock: false,
  monitor: "",
  top_offset: 6,
  hide_in_fullscreen: true,
  expand_on_hover: true,
  peek_new_activities: true,
  toggle_hotkey: "Ctrl+Alt+N",
  appearance: DEFAULT_APPEARANCE,
  features: {
    media: true,
    volume: true,
    battery: true,
    microphone: true,
    downloads: true,
    clipboard: false,
    shelf: true,
    meetings: true,
    bluetooth: true,
    camera: true,
    keyboard: true,
    lyrics: false,
    system_pill: false,
  },
  api_enabled: true,
  focus: {
    track_usage: true,
    focus_minutes: 25,
    break_minutes: 5,
    distraction_mode: "warn",
    blocklist: ["youtube", "netflix", "reddit", "instagram", "facebook", "tiktok", "twitch", "steam"],
    idle_minutes: 2,
    from_calendar: true,
    quiet_phone: true,
    weekly_report: true,
  },
  phone: { enabled: false, money_cards: true },
  calendar: { links: [], remind_minutes: 5 },
  weather: { enabled: false, place: "", latitude: 0, longitude: 0, fahrenheit: false },
  quiet_hours: { enabled: false, start: 1320, end: 420 },
  tour_done: true,
  memo: { max_minutes: 10, keep: 50 },
  calc: { currency: true },
};

export const DEFAULT_PHONE_LIVE: PhoneLive = {
  connected: false,
  name: null,
  battery: null,
  ringing: false,
  can_ring: false,
  can_share: false,
  can_files: false,
};

export const SIZE_SCALE: Readonly<Record<string, number>> = { small: 0.9, medium: 1, large: 1.15 };

// The fill a theme has when the user set no glass_opacity; the appearance slider shows it then.
export const THEME_GLASS_FILL: Readonly<Record<string, number>> = {
  midnight: 100,
  graphite: 100,
  frost: 100,
  aurora: 100,
  glass: 74,
  crystal: 80,
  neon: 100,
  tinted: 100,
};

export function theme_glass_fill(theme: string): number {
  return Object.hasOwn(THEME_GLASS_FILL, theme) ? THEME_GLASS_FILL[theme] : 100;
}

export function size_scale(size: string): number {
  return Object.hasOwn(SIZE_SCALE, size) ? SIZE_SCALE[size] : 1;
}
