// The records the island page receives from the application, in the application's JSON form.
import type { BatteryStatus, Media } from "../shared/types";

export type ActivityTemplate = "status" | "progress" | "countdown" | "media" | "level" | "alert";
export type ActivityState = "active" | "success" | "warning" | "error" | "info";
export type ActivityPriority = "low" | "normal" | "high" | "urgent";

export interface Action {
  id: string;
  label: string;
  url?: string;
  dismiss?: boolean;
}

export interface Activity {
  id: string;
  source: string;
  title: string;
  subtitle?: string;
  icon?: string;
  template: ActivityTemplate;
  state: ActivityState;
  priority: ActivityPriority;
  progress?: number | null;
  started_at?: number;
  ends_at?: number;
  actions?: Action[];
  media?: Media;
  expires_at?: number;
  created_at: number;
  updated_at: number;
  // Grows whenever the card's question (title, subtitle, state, buttons) changes or it is posted
  // anew; a press names it so that it answers only the card as shown.
  revision?: number;
}

export interface WeatherSnapshot {
  place: string;
  temp: number;
  high: number;
  low: number;
  code: number;
  is_day: boolean;
  summary: string;
  fahrenheit: boolean;
}

export interface SystemStatus {
  battery: BatteryStatus | null;
  weather: WeatherSnapshot | null;
}

export interface ToolsStatus {
  keep_awake: boolean;
  dnd: boolean;
  picking: boolean;
  snipping: boolean;
}

export interface BluetoothDevice {
  id: string;
  name: string;
  kind: string;
  battery: number | null;
}

export interface ClipItem {
  id: string;
  text: string;
  pinned: boolean;
  at?: number;
}

export interface ClipList {
  items: ClipItem[];
}

export interface ShelfItem {
  id: string;
  name: string;
  folder: boolean;
  size: number | null;
  missing: boolean;
}

export interface MemoStatus {
  recording: boolean;
  started_at: number | null;
  level: number;
  max_ms: number;
}

export interface QuickStatus {
  reading: boolean;
  scanning: boolean;
}

export interface Note {
  id: string;
  text: string;
  updated: number;
}

export interface NotesData {
  notes: Note[];
  pinned: string | null;
}

export interface MixerApp {
  id: string;
  name: string;
  volume: number;
  muted: boolean;
  active: boolean;
}

export interface MixerSnapshot {
  apps: MixerApp[];
  brightness: number | null;
}

export interface QrReply {
  text: string;
  svg: string;
  link: boolean;
}

export interface SysmonDisk {
  name: string;
  used: number;
  total: number;
}

export interface SysmonSample {
  cpu: number | null;
  gpu: number | null;
  mem_used: number;
  mem_total: number;
  net_down: number | null;
  net_up: number | null;
  disk: SysmonDisk | null;
}

export interface LyricLine {
  at_ms: number;
  text: string;
}

export type IslandMode = "idle" | "compact" | "peek" | "expanded";
export type IslandTab = "live" | "clipboard" | "shelf" | "tools";

export const EMPTY_SYSTEM_STATUS: SystemStatus = { battery: null, weather: null };
export const EMPTY_TOOLS_STATUS: ToolsStatus = { keep_awake: false, dnd: false, picking: false, snipping: false };
