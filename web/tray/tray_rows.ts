// What the tray panel shows: its status line and its rows, from the focus coach's status, the
// paired phone's live state and the settings. Pure, so every combination can be checked in a table.
import { format_countdown } from "../shared/format";
import type { FocusStatus, PhoneLive } from "../shared/types";

export const TRAY_PANEL_WIDTH = 268;

export type TrayAction =
  | "focus_start"
  | "focus_stop"
  | "summary"
  | "phone_ring"
  | "phone_send_clipboard"
  | "settings"
  | "demo"
  | "tour"
  | "quit"
  | "close";

export type TrayIcon = "stop" | "target" | "chart" | "bell" | "send" | "sliders" | "sparkles" | "compass" | "power";

export interface TrayPanelItem {
  kind: "item";
  icon: TrayIcon;
  label: string;
  hint?: string;
  danger?: boolean;
  action: TrayAction;
}

export type TrayRow = TrayPanelItem | { kind: "separator" };

const SEPARATOR: TrayRow = { kind: "separator" };

// Whole minutes, halves rounded up: "45m", "1h 30m", "2h".
export function focused_time_text(ms: number): string {
  const minutes = Math.floor(ms / 60000 + 0.5);
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (hours === 0) return `${rest}m`;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

export function tray_status_line(focus: FocusStatus | null, now: number): string {
  const session = focus?.session;
  if (session) {
    return `${session.kind === "break" ? "On a break" : "Focusing"} · ${format_countdown(session.ends_at, now)} left`;
  }
  if (focus && focus.focused_today_ms > 60000) return `Focused ${focused_time_text(focus.focused_today_ms)} today`;
  return "Ready when you are";
}

export function tray_rows(focus: FocusStatus | null, phone: PhoneLive, focus_minutes: number): TrayRow[] {
  const session = focus?.session ?? null;
  const rows: TrayRow[] = [
    session
      ? {
          kind: "item",
          icon: "stop",
          label: session.kind === "break" ? "End break" : "End focus session",
          action: "focus_stop",
        }
      : { kind: "item", icon: "target", label: "Start a focus session", hint: `${focus_minutes} min`, action: "focus_start" },
    { kind: "item", icon: "chart", label: "Today's screen time", action: "summary" },
  ];
  if (phone.connected && phone.can_ring) {
    rows.push({
      kind: "item",
      icon: "bell",
      label: phone.ringing ? "Stop ringing my phone" : "Ring my phone",
      action: "phone_ring",
    });
  }
  if (phone.connected && phone.can_share) {
    rows.push({ kind: "item", icon: "send", label: "Send clipboard to phone", action: "phone_send_clipboard" });
  }
  rows.push(
    SEPARATOR,
    { kind: "item", icon: "sliders", label: "Settings", action: "settings" },
    { kind: "item", icon: "sparkles", label: "Show a demo activity", action: "demo" },
    { kind: "item", icon: "compass", label: "Take the tour", action: "tour" },
    SEPARATOR,
    { kind: "item", icon: "power", label: "Quit Pivra", danger: true, action: "quit" },
  );
  return rows;
}

// The row that gets focus after an arrow key: the movement wraps at both ends.
export function next_row_index(index: number, step: 1 | -1, count: number): number {
  return (index + step + count) % count;
}
