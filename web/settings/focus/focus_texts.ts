// The focus coach's records as the settings page reads them, and the figures and texts the
// Focus section makes of them.

import type { FocusSession, FocusStatus } from "../../shared/types";

export type { FocusSession, FocusStatus };

export interface FocusRecord {
  label: string;
  started_at: number;
  ended_at: number;
  planned_ms: number;
  completed: boolean;
  distractions: number;
}

export interface DayUsage {
  date: string;
  apps: Record<string, number>;
  sessions: FocusRecord[];
}

export interface WeekSummary {
  start: string;
  days_with_data: number;
  focus_ms: number;
  sessions: number;
  completed: number;
  ended_early: number;
  distractions: number;
  screen_ms: number;
  top_apps: { app: string; ms: number }[];
}

export interface WeekCompare {
  this_week: WeekSummary;
  last_week: WeekSummary;
}

const MINUS = "\u2212";

// Whole minutes, as hours and minutes: "<1m", "45m", "2h", "1h 31m".
export function duration_text(ms: number): string {
  const total = Math.floor(Math.max(0, ms) / 60000);
  const h = Math.floor(total / 60);
  const m = total % 60;
  if (h === 0 && m === 0) return "<1m";
  if (h === 0) return `${m}m`;
  if (m === 0) return `${h}h`;
  return `${h}h ${m}m`;
}

export function screen_ms(day: DayUsage): number {
  return Object.values(day.apps).reduce((sum, ms) => sum + ms, 0);
}

export function focused_ms(day: DayUsage): number {
  return day.sessions.reduce((sum, s) => sum + Math.max(0, s.ended_at - s.started_at), 0);
}

export interface AppRow {
  app: string;
  ms: number;
}

// Most time first, equal times by name; past `limit` rows, the tail is summed into "Other".
export function top_apps_of_day(day: DayUsage, limit: number): AppRow[] {
  const rows = Object.entries(day.apps)
    .map(([app, ms]) => ({ app, ms }))
    .sort((a, b) => b.ms - a.ms || a.app.localeCompare(b.app));
  if (rows.length <= limit) return rows;
  const kept = rows.slice(0, limit - 1);
  const rest = rows.slice(limit - 1).reduce((sum, row) => sum + row.ms, 0);
  return [...kept, { app: "Other", ms: rest }];
}

// The change in whole minutes from b to a.
export function minutes_change_text(a: number, b: number): string {
  const d = Math.floor(a / 60000) - Math.floor(b / 60000);
  if (d === 0) return "same";
  return (d > 0 ? "+" : MINUS) + duration_text(Math.abs(d) * 60000);
}

export function count_change_text(a: number, b: number): string {
  const d = a - b;
  if (d === 0) return "same";
  return d > 0 ? `+${d}` : `${MINUS}${-d}`;
}

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

// The short weekday of a "%Y-%m-%d" date read as a local date.
export function weekday_of(date: string): string {
  const [y, m, d] = date.split("-").map(Number);
  const day = new Date(y, m - 1, d).getDay();
  return WEEKDAYS[day] ?? "";
}

export function distraction_text(n: number): string {
  return n === 1 ? `${n} distraction so far` : `${n} distractions so far`;
}

// The list with the field's entry added as the list keeps it (trimmed, lower case, no
// ".exe"), or null when that entry is empty or already there.
export function add_to_blocklist(list: readonly string[], field: string): string[] | null {
  let entry = field.trim().toLowerCase();
  if (entry.endsWith(".exe")) entry = entry.slice(0, -".exe".length);
  if (entry === "" || list.includes(entry)) return null;
  return [...list, entry];
}
