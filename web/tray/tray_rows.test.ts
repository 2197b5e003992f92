import { describe, expect, it } from "vitest";
import { DEFAULT_PHONE_LIVE } from "../shared/defaults";
import type { FocusStatus, PhoneLive } from "../shared/types";
import { focused_time_text, next_row_index, tray_rows, tray_status_line, type TrayRow } from "./tray_rows";

const NOW = Date.UTC(2025, 2, 14, 9, 0, 0);

function status(focused_today_ms: number, session: FocusStatus["session"] = null): FocusStatus {
  return { session, focused_today_ms, sessions_today: 1 };
}

function session(kind: "focus" | "break", ends_in_ms: number): FocusStatus["session"] {
  return { kind, label: "Write", started_at: NOW - 60000, ends_at: NOW + ends_in_ms, distractions: 0 };
}

describe("tray_status_line", () => {
  it.each([
    ["before the first reply", null, "Ready when you are"],
    ["exactly a minute focused", status(60000), "Ready when you are"],
    ["a minute and a millisecond", status(60001), "Focused 1m today"],
    ["an hour and a half", status(5_400_000), "Focused 1h 30m today"],
    ["two hours", status(7_200_000), "Focused 2h today"],
    ["90 s rounds up to 2m", status(90_000), "Focused 2m today"],
    ["a session", status(7_200_000, session("focus", 24 * 60000 + 59_001)), "Focusing · 25:00 left"],
    ["a long session", status(0, session("focus", 3_849_000)), "Focusing · 1:04:09 left"],
    ["a break", status(0, session("break", 299_000)), "On a break · 4:59 left"],
    ["a session whose end has passed", status(0, session("focus", -5000)), "Focusing · 0:00 left"],
  ] as const)("%s", (_, focus, line) => {
    expect(tray_status_line(focus, NOW)).toBe(line);
  });

  it.each([
    [29_999, "0m"],
    [30_000, "1m"],
    [2_700_000, "45m"],
    [3_570_000, "1h"],
  ])("focused_time_text(%i) is %s", (ms, text) => {
    expect(focused_time_text(ms)).toBe(text);
  });
});

function words(rows: TrayRow[]): string[] {
  return rows.map((r) => (r.kind === "separator" ? "---" : `${r.label}${r.hint ? ` [${r.hint}]` : ""} → ${r.action}`));
}

const TAIL = ["---", "Settings → settings", "Show a demo activity → demo", "Take the tour → tour", "---", "Quit Pivra → quit"];

describe("tray_rows", () => {
  const phone = (p: Partial<PhoneLive>): PhoneLive => ({ ...DEFAULT_PHONE_LIVE, ...p });
  const both = { can_ring: true, can_share: true };

  it.each([
    ["no status yet", null, DEFAULT_PHONE_LIVE, ["Start a focus session [45 min] → focus_start"]],
    ["a focus session", status(0, session("focus", 1000)), DEFAULT_PHONE_LIVE, ["End focus session → focus_stop"]],
    ["a break", status(0, session("break", 1000)), DEFAULT_PHONE_LIVE, ["End break → focus_stop"]],
    [
      "a connected phone that rings and shares",
      status(0),
      phone({ connected: true, ...both }),
      ["Start a focus session [45 min] → focus_start", "Ring my phone → phone_ring", "Send clipboard to phone → phone_send_clipboard"],
    ],
    [
      "a ringing phone that cannot share",
      status(0),
      phone({ connected: true, can_ring: true, ringing: true }),
      ["Start a focus session [45 min] → focus_start", "Stop ringing my phone → phone_ring"],
    ],
    [
      "a phone that shares but cannot ring",
      status(0),
      phone({ connected: true, can_share: true }),
      ["Start a focus session [45 min] → focus_start", "Send clipboard to phone → phone_send_clipboard"],
    ],
    ["a disconnected phone", status(0), phone({ ...both, ringing: true }), ["Start a focus session [45 min] → focus_start"]],
  ] as const)("%s", (_, focus, live, head) => {
    expect(words(tray_rows(focus, live, 45))).toEqual([head[0], "Today's screen time → summary", ...head.slice(1), ...TAIL]);
  });

  it("marks only the quit row as danger", () => {
    const danger = tray_rows(null, DEFAULT_PHONE_LIVE, 25).filter((r) => r.kind === "item" && r.danger);
    expect(danger).toEqual([expect.objectContaining({ action: "quit" })]);
  });

  it.each([
    [0, 1, 8, 1],
    [7, 1, 8, 0],
    [0, -1, 8, 7],
    [3, -1, 8, 2],
  ] as const)("from row %i by %i of %i goes to %i", (index, step, count, next) => {
    expect(next_row_index(index, step, count)).toBe(next);
  });
});
