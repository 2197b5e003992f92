// Focus sessions, today's screen time, the week, and the focus coach's settings.
import { useEffect } from "react";
import { Trash2 } from "lucide-react";
import { invoke_logged } from "../../shared/invoke_logged";
import type { FocusSettings } from "../../shared/types";
import { PathText, SectionFrame, SegmentedControl, SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { use_native_value } from "../use_native_value";
import { DistractionList } from "./DistractionList";
import { AppBars, TodayTiles, WeekChart, WeekCompareTable } from "./FocusCharts";
import { FocusSessionCard } from "./FocusSessionCard";
import { use_focus_figures } from "./use_focus_figures";
import "./focus.css";

const FOCUS_CHOICES = [
  [15, "15m"],
  [25, "25m"],
  [45, "45m"],
  [60, "60m"],
  [90, "90m"],
] as const;

const BREAK_CHOICES = [
  [5, "5m"],
  [10, "10m"],
  [15, "15m"],
] as const;

const DISTRACTION_MODES = [
  ["off", "Nothing"],
  ["warn", "Nudge"],
  ["minimize", "Minimise"],
] as const;

const IDLE_CHOICES = [1, 2, 5, 10];

export function FocusSection({ settings, save_settings_patch }: SectionProps) {
  const focus = settings.focus;
  const figures = use_focus_figures();
  // The application names the folder: it lies in the data folder, wherever that is.
  const usage_folder = use_native_value<string | null>("usage_folder", null);
  const { ask: ask_usage_folder } = usage_folder;
  useEffect(ask_usage_folder, [ask_usage_folder]);
  const today = figures.week.at(-1) ?? null;
  const save = (fields: Partial<FocusSettings>) => save_settings_patch({ focus: { ...focus, ...fields } });
  const clear = () => {
    if (window.confirm("Delete all screen time and focus history?")) invoke_logged("clear_usage", {}, figures.reload);
  };

  return (
    <SectionFrame
      title="Focus"
      lead="Focus sessions, gentle nudges and your screen time. Everything stays on this computer."
    >
      <FocusSessionCard
        session={figures.status?.session ?? null}
        focus_minutes={focus.focus_minutes}
        on_changed={figures.reload}
      />
      <SettingsGroup title="Today">
        <div className="today-block">
          <TodayTiles today={today} />
          {today && <AppBars today={today} track_usage={focus.track_usage} />}
        </div>
      </SettingsGroup>
      {figures.week.length > 0 && (
        <SettingsGroup title="Last 7 days">
          <WeekChart week={figures.week} />
        </SettingsGroup>
      )}
      {figures.compare && (
        <SettingsGroup title="This week vs last week">
          <WeekCompareTable compare={figures.compare} />
        </SettingsGroup>
      )}
      <SettingsGroup title="Sessions">
        <SettingsRow label="Focus length">
          <SegmentedControl
            value={focus.focus_minutes}
            options={FOCUS_CHOICES}
            on_change={(focus_minutes) => save({ focus_minutes })}
          />
        </SettingsRow>
        <SettingsRow label="Break length">
          <SegmentedControl
            value={focus.break_minutes}
            options={BREAK_CHOICES}
            on_change={(break_minutes) => save({ break_minutes })}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup title="Distractions">
        <SettingsRow
          label="During a focus session"
          hint="What happens when an app or site from your list comes to the front."
        >
          <SegmentedControl
            value={focus.distraction_mode}
            options={DISTRACTION_MODES}
            on_change={(distraction_mode) => save({ distraction_mode })}
          />
        </SettingsRow>
        <DistractionList list={focus.blocklist} on_change={(blocklist) => save({ blocklist })} />
      </SettingsGroup>
      <SettingsGroup title="Automatic">
        <SettingsRow
          label="Start focus from calendar events"
          hint="Events called Focus, Deep work or Do not disturb in the calendars you added for Next meeting (Settings → Features) start a session for their length, instead of a meeting reminder."
        >
          <Switch on={focus.from_calendar} on_change={(from_calendar) => save({ from_calendar })} />
        </SettingsRow>
        <SettingsRow
          label="Keep the phone quiet during focus"
          hint="Phone notifications wait until the session ends, then one card sums them up. Calls, one-time codes, deliveries arriving and urgent ones still show."
        >
          <Switch on={focus.quiet_phone} on_change={(quiet_phone) => save({ quiet_phone })} />
        </SettingsRow>
        <SettingsRow label="Weekly report" hint="At the start of each week, a card on the island sums up last week.">
          <Switch on={focus.weekly_report} on_change={(weekly_report) => save({ weekly_report })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup title="Screen time">
        <SettingsRow
          label="Track time per app"
          hint={
            <>
              Only the app name and minutes are stored, in{" "}
              {usage_folder.value === null ? "Pivra's data folder" : <PathText path={usage_folder.value} />}. Nothing is
              uploaded.
            </>
          }
        >
          <Switch on={focus.track_usage} on_change={(track_usage) => save({ track_usage })} />
        </SettingsRow>
        <SettingsRow label="Pause when idle" hint="Stop counting after this long without keyboard or mouse input.">
          <select
            className="select"
            aria-label="Pause when idle"
            value={IDLE_CHOICES.includes(focus.idle_minutes) ? focus.idle_minutes : IDLE_CHOICES[0]}
            onChange={(e) => save({ idle_minutes: Number(e.currentTarget.value) })}
          >
            {IDLE_CHOICES.map((n) => (
              <option key={n} value={n}>
                {n} min
              </option>
            ))}
          </select>
        </SettingsRow>
        <SettingsRow label="Clear history" hint="Deletes all screen time and focus history.">
          <button type="button" className="small-button danger" onClick={clear}>
            <Trash2 size={13} aria-hidden="true" /> Clear
          </button>
        </SettingsRow>
      </SettingsGroup>
    </SectionFrame>
  );
}
