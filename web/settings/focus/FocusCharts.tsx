// The Focus section's figures: today's tiles and time per app, the last seven days, and this
// week against the last one.
import { useState } from "react";
import {
  count_change_text,
  duration_text,
  focused_ms,
  minutes_change_text,
  screen_ms,
  top_apps_of_day,
  weekday_of,
  type DayUsage,
  type WeekCompare,
  type WeekSummary,
} from "./focus_texts";

const NO_FIGURE = "\u2013";
const APP_ROWS = 8;

function StatTile({ caption, figure }: { caption: string; figure: string }) {
  return (
    <div className="stat-tile">
      <div className="stat-figure">{figure}</div>
      <div className="stat-caption">{caption}</div>
    </div>
  );
}

export function TodayTiles({ today }: { today: DayUsage | null }) {
  return (
    <div className="stat-tiles">
      <StatTile caption="Screen time" figure={today ? duration_text(screen_ms(today)) : NO_FIGURE} />
      <StatTile caption="Focused" figure={today ? duration_text(focused_ms(today)) : NO_FIGURE} />
      <StatTile caption="Sessions" figure={today ? String(today.sessions.length) : NO_FIGURE} />
    </div>
  );
}

export function AppBars({ today, track_usage }: { today: DayUsage; track_usage: boolean }) {
  const rows = top_apps_of_day(today, APP_ROWS);
  if (rows.length === 0) {
    return (
      <div className="app-bars-empty muted">
        {track_usage ? "Nothing recorded yet today." : "Screen time tracking is off."}
      </div>
    );
  }
  const most = rows[0].ms;
  return (
    <ul className="app-bars" aria-label="Screen time by app today">
      {rows.map(({ app, ms }) => {
        const duration = duration_text(ms);
        const share = most > 0 ? (ms / most) * 100 : 0;
        return (
          <li key={app} className="app-row" title={`${app}: ${duration}`}>
            <span className="app-name">{app}</span>
            <span className="app-track">
              <span className="app-bar" style={{ width: `${Math.max(2, share)}%` }} />
            </span>
            <span className="app-time">{duration}</span>
          </li>
        );
      })}
    </ul>
  );
}

interface DayColumn {
  weekday: string;
  month_day: string;
  screen: number;
  focused: number;
  share: number;
}

function day_columns(week: DayUsage[]): DayColumn[] {
  const screens = week.map(screen_ms);
  const most = Math.max(0, ...screens);
  return week.map((day, i) => ({
    weekday: weekday_of(day.date),
    month_day: day.date.slice(5),
    screen: screens[i],
    focused: focused_ms(day),
    share: most > 0 ? screens[i] / most : 0,
  }));
}

export function WeekChart({ week }: { week: DayUsage[] }) {
  const [pointed, set_pointed] = useState<number | null>(null);
  const columns = day_columns(week);
  const over = pointed === null ? undefined : columns[pointed];
  const total_screen = columns.reduce((sum, c) => sum + c.screen, 0);
  const total_focused = columns.reduce((sum, c) => sum + c.focused, 0);
  const caption = over
    ? `${over.weekday} ${over.month_day} · ${duration_text(over.screen)} on screen · ${duration_text(over.focused)} focused`
    : `${duration_text(total_screen)} on screen · ${duration_text(total_focused)} focused this week`;
  return (
    <div className="week-chart">
      <div className="week-caption">{caption}</div>
      <ul className="week-columns" onMouseLeave={() => set_pointed(null)}>
        {columns.map((column, i) => (
          <li
            key={i}
            className="week-column"
            data-pointed={i === pointed || undefined}
            aria-label={`${column.weekday}: ${duration_text(column.screen)} on screen, ${duration_text(column.focused)} focused`}
            onMouseEnter={() => set_pointed(i)}
          >
            <span className="week-plot">
              <span
                className="week-bar"
                style={{ height: column.screen > 0 ? `${Math.max(3, column.share * 100)}%` : 0 }}
              />
            </span>
            <span className="week-day">{column.weekday}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function top_apps_text(week: WeekSummary): string {
  if (week.top_apps.length === 0) return NO_FIGURE;
  return week.top_apps.map(({ app, ms }) => `${app} ${duration_text(ms)}`).join(", ");
}

export function WeekCompareTable({ compare }: { compare: WeekCompare }) {
  const { this_week: now, last_week: before } = compare;
  if (now.days_with_data === 0 && before.days_with_data === 0) {
    return <div className="compare-empty muted">Nothing recorded in the last two weeks yet.</div>;
  }
  const rows: [string, string, string, string][] = [
    ["Focused", duration_text(now.focus_ms), duration_text(before.focus_ms), minutes_change_text(now.focus_ms, before.focus_ms)],
    ["Sessions", String(now.sessions), String(before.sessions), count_change_text(now.sessions, before.sessions)],
    ["Completed", String(now.completed), String(before.completed), count_change_text(now.completed, before.completed)],
    ["Ended early", String(now.ended_early), String(before.ended_early), count_change_text(now.ended_early, before.ended_early)],
    ["Distractions", String(now.distractions), String(before.distractions), count_change_text(now.distractions, before.distractions)],
    ["Screen time", duration_text(now.screen_ms), duration_text(before.screen_ms), minutes_change_text(now.screen_ms, before.screen_ms)],
    ["Top apps", top_apps_text(now), top_apps_text(before), ""],
  ];
  return (
    <table className="compare-table">
      <thead>
        <tr>
          <th />
          <th>This week (so far)</th>
          <th>Last week</th>
          <th>Change</th>
        </tr>
      </thead>
      <tbody>
        {rows.map(([head, a, b, change]) => (
          <tr key={head}>
            <th scope="row">{head}</th>
            <td>{a}</td>
            <td>{b}</td>
            <td className="muted">{change}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
