// The records the pages receive from the application, in the application's own JSON form
// (snake_case keys, the order the settings file keeps).

export type Theme = "midnight" | "graphite" | "frost" | "aurora" | "glass" | "crystal" | "neon" | "tinted";
export type IslandSize = "small" | "medium" | "large";
export type IslandShape = "pill" | "notch";
export type Grain = "off" | "fine" | "coarse";
export type Easing = "spring" | "smooth" | "snappy";

export interface AppearanceSettings {
  glass_opacity: number | null;
  grain: Grain;
  grain_strength: number;
  glow: number;
  shadow: number;
  shape: IslandShape;
  black_notch: boolean;
  hover_grow: number;
  animation_ms: number;
  easing: Easing;
  hover_delay_ms: number;
  collapse_grace_ms: number;
  follow_cursor: boolean;
  reserve_space: boolean;
}

export interface Features {
  media: boolean;
  volume: boolean;
  battery: boolean;
  microphone: boolean;
  downloads: boolean;
  clipboard: boolean;
  shelf: boolean;
  meetings: boolean;
  bluetooth: boolean;
  camera: boolean;
  keyboard: boolean;
  lyrics: boolean;
  system_pill: boolean;
}

export interface FocusSettings {
  track_usage: boolean;
  focus_minutes: number;
  break_minutes: number;
  distraction_mode: string;
  blocklist: string[];
  idle_minutes: number;
  from_calendar: boolean;
  quiet_phone: boolean;
  weekly_report: boolean;
}

export interface PhoneSettings {
  enabled: boolean;
  money_cards: boolean;
}

export interface CalendarSettings {
  links: string[];
  remind_minutes: number;
}

export interface WeatherSettings {
  enabled: boolean;
  place: string;
  latitude: number;
  longitude: number;
  fahrenheit: boolean;
}

export interface QuietHours {
  enabled: boolean;
  start: number;
  end: number;
}

export interface MemoSettings {
  max_minutes: number;
  keep: number;
}

export interface CalcSettings {
  currency: boolean;
}

export interface Settings {
  version: number;
  theme: Theme | string;
  accent: string;
  size: IslandSize | string;
  idle_style: string;
  show_clock: boolean;
  use_24h_clock: boolean;
  monitor: string;
  top_offset: number;
  hide_in_fullscreen: boolean;
  expand_on_hover: boolean;
  peek_new_activities: boolean;
  toggle_hotkey: string;
  // A record from an older application may lack it; the theme then uses DEFAULT_APPEARANCE.
  appearance?: AppearanceSettings;
  features: Features;
  api_enabled: boolean;
  focus: FocusSettings;
  phone: PhoneSettings;
  calendar: CalendarSettings;
  weather: WeatherSettings;
  quiet_hours: QuietHours;
  tour_done: boolean;
  memo: MemoSettings;
  calc: CalcSettings;
}

export interface BatteryStatus {
  percent: number;
  charging: boolean;
}

// The focus coach's running session and today's figures.
export interface FocusSession {
  kind: "focus" | "break";
  label: string;
  started_at: number;
  ends_at: number;
  distractions: number;
}

export interface FocusStatus {
  session: FocusSession | null;
  focused_today_ms: number;
  sessions_today: number;
}

export interface PhoneLive {
  connected: boolean;
  name: string | null;
  battery: BatteryStatus | null;
  ringing: boolean;
  can_ring: boolean;
  can_share: boolean;
  can_files: boolean;
}

export interface Media {
  artist?: string;
  album?: string;
  artwork?: string;
  playing: boolean;
  position_ms?: number | null;
  duration_ms?: number | null;
  app?: string;
}

// The global shortcut as the application registered it.
export interface HotkeyStatus {
  shortcut: string;
  active: boolean;
  paused: boolean;
  error: string | null;
}

// The command-line tool beside the application and the PATH switch (get_cli_status, set_cli_on_path).
export interface CliStatus {
  available: boolean;
  dir: string | null;
  on_path: boolean;
  // What a terminal of this session types to run it ("pivra", or "~/.local/bin/pivra" while that
  // folder is not on PATH); null while it is not on PATH.
  command: string | null;
}
