import { describe, expect, it } from "vitest";
import {
  add_to_blocklist,
  count_change_text,
  distraction_text,
  duration_text,
  focused_ms,
  minutes_change_text,
  screen_ms,
  top_apps_of_day,
  weekday_of,
  type DayUsage,
} from "./focus_texts";

const MIN = 60_000;

describe("duration_text", () => {
  it.each([
    [0, "<1m"],
    [59_999, "<1m"],
    [60_000, "1m"],
    [59 * MIN + 59_999, "59m"],
    [7_200_000, "2h"],
    [5_460_000, "1h 31m"],
    [25 * 60 * MIN + 5 * MIN, "25h 5m"],
    [-5 * MIN, "<1m"],
  ])("%i ms is %s", (ms, text) => {
    expect(duration_text(ms)).toBe(text);
  });
});

function day(apps: Record<string, number>, sessions: [number, number][] = []): DayUsage {
  return {
    date: "2025-03-14",
    apps,
    sessions: sessions.map(([started_at, ended_at]) => ({
      label: "Focus",
      started_at,
      ended_at,
      planned_ms: 25 * MIN,
      completed: true,
      distractions: 0,
    })),
  };
}

describe("a day's figures", () => {
  it("sums the apps and the sessions, a session that ends before it starts adding nothing", () => {
    const d = day({ code: 3 * MIN, chat: 2 * MIN }, [
      [1000, 1000 + 25 * MIN],
      [5000, 4000],
      [9000, 9000 + 5 * MIN],
    ]);
    expect(screen_ms(d)).toBe(5 * MIN);
    expect(focused_ms(d)).toBe(30 * MIN);
    expect(screen_ms(day({}))).toBe(0);
  });
});

describe("top_apps_of_day", () => {
  it("keeps up to the limit, most time first and equal times by name", () => {
    expect(top_apps_of_day(day({ zed: 5, code: 9, alacritty: 5, mail: 1 }), 8)).toEqual([
      { app: "code", ms: 9 },
      { app: "alacritty", ms: 5 },
      { app: "zed", ms: 5 },
      { app: "mail", ms: 1 },
    ]);
    expect(top_apps_of_day(day({}), 8)).toEqual([]);
  });

  it("sums everything past the seventh into Other", () => {
    const apps = Object.fromEntries(["a", "b", "c", "d", "e", "f", "g", "h", "i"].map((name, i) => [name, (9 - i) * MIN]));
    const rows = top_apps_of_day(day(apps), 8);
    expect(rows.map((r) => r.app)).toEqual(["a", "b", "c", "d", "e", "f", "g", "Other"]);
    expect(rows.at(-1)).toEqual({ app: "Other", ms: 3 * MIN });
    // Exactly eight need no Other.
    delete apps.i;
    expect(top_apps_of_day(day(apps), 8).map((r) => r.app)).toEqual(["a", "b", "c", "d", "e", "f", "g", "h"]);
  });

  it("a day with 90 apps still gives eight rows holding the whole day", () => {
    const apps = Object.fromEntries(Array.from({ length: 90 }, (_, i) => [`app${i}`, 1000 + i]));
    const rows = top_apps_of_day(day(apps), 8);
    expect(rows).toHaveLength(8);
    expect(rows[0]).toEqual({ app: "app89", ms: 1089 });
    expect(rows.reduce((sum, r) => sum + r.ms, 0)).toBe(screen_ms(day(apps)));
  });
});

describe("changes between weeks", () => {
  it.each([
    [90 * MIN, 30 * MIN, "+1h"],
    [30 * MIN, 90 * MIN, "\u22121h"],
    [30 * MIN + 59_999, 30 * MIN, "same"],
    [31 * MIN, 30 * MIN + 59_999, "+1m"],
    [0, 91 * MIN, "\u22121h 31m"],
  ])("minutes %i against %i: %s", (a, b, text) => {
    expect(minutes_change_text(a, b)).toBe(text);
  });

  it.each([
    [3, 5, "\u22122"],
    [5, 3, "+2"],
    [4, 4, "same"],
    [0, 12, "\u221212"],
  ])("count %i against %i: %s", (a, b, text) => {
    expect(count_change_text(a, b)).toBe(text);
  });
});

describe("adding to the distraction list", () => {
  it.each([
    [["chess"], "Steam.exe ", ["chess", "steam"]],
    [["chess"], "  YouTube\t", ["chess", "youtube"]],
    [[], "NOTEPAD.EXE", ["notepad"]],
    [[], "exe", ["exe"]],
    [["steam"], "steam", null],
    [["steam"], " STEAM.exe", null],
    [["chess"], "   ", null],
    [["chess"], ".exe", null],
  ])("%j + %j gives %j", (list, field, result) => {
    expect(add_to_blocklist(list, field)).toEqual(result);
  });
});

describe("session texts", () => {
  it.each([
    [0, "0 distractions so far"],
    [1, "1 distraction so far"],
    [2, "2 distractions so far"],
  ])("%i: %s", (n, text) => {
    expect(distraction_text(n)).toBe(text);
  });

  it("reads a date as a local date, also west of Greenwich", () => {
    const zone = process.env.TZ;
    try {
      for (const tz of ["UTC", "America/New_York", "Pacific/Auckland"]) {
        process.env.TZ = tz;
        expect(["2025-03-09", "2025-03-10", "2025-03-14", "2025-03-15"].map(weekday_of)).toEqual(["Sun", "Mon", "Fri", "Sat"]);
      }
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});
