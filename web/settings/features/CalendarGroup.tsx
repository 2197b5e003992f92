// The calendar feeds the meeting reminders read: how early to remind, the feeds with the
// meetings worker's verdict on each, adding one, and the next meeting.
import { useState } from "react";
import { AlertTriangle, CalendarClock, Check, Plus, RefreshCw, X } from "lucide-react";
import { invoke } from "../../shared/bridge";
import { invoke_logged } from "../../shared/invoke_logged";
import type { CalendarSettings } from "../../shared/types";
import { SegmentedControl, SettingsGroup, SettingsRow } from "../blocks";
import type { SectionProps } from "../sections";
import { use_poll_while_shown } from "../use_poll_while_shown";
import { add_calendar_link, calendar_label, feed_hint, meeting_when, type FeedStatus } from "./calendar_texts";

interface NextMeeting {
  title: string;
  start_ms: number;
  join: string | null;
}

interface CalendarStatus {
  feeds: FeedStatus[];
  next: NextMeeting | null;
}

const STATUS_POLL_MS = 2500;

const REMIND_CHOICES = [
  [1, "1 min"],
  [5, "5 min"],
  [10, "10 min"],
  [15, "15 min"],
] as const;

function read_status(reply: unknown): CalendarStatus | null {
  if (typeof reply !== "object" || reply === null) return null;
  const { feeds, next } = reply as Partial<CalendarStatus>;
  if (!Array.isArray(feeds)) return null;
  return { feeds, next: typeof next === "object" && next !== null ? next : null };
}

function NextMeetingRow({ next }: { next: NextMeeting | null }) {
  let hint = "Nothing in the next day and a half.";
  if (next) {
    const when = meeting_when(next.start_ms, Date.now());
    hint = next.join === null ? `Next meeting · ${when}` : `Next meeting · ${when} · ${next.join}`;
  }
  return (
    <SettingsRow label={next ? next.title : "No meetings soon"} hint={hint}>
      <CalendarClock size={18} className="muted" aria-hidden="true" />
      <button type="button" className="small-button" onClick={() => invoke_logged("calendar_refresh")}>
        <RefreshCw size={13} aria-hidden="true" /> Refresh
      </button>
    </SettingsRow>
  );
}

export function CalendarGroup({ settings, save_settings_patch }: SectionProps) {
  const calendar = settings.calendar;
  const [status, set_status] = useState<CalendarStatus>({ feeds: [], next: null });
  const [field, set_field] = useState("");
  const [error, set_error] = useState<string | null>(null);

  use_poll_while_shown(() => {
    invoke<unknown>("calendar_status").then(
      (reply) => {
        const read = read_status(reply);
        if (read) set_status(read);
      },
      () => {},
    );
  }, STATUS_POLL_MS);

  const save = (fields: Partial<CalendarSettings>) => save_settings_patch({ calendar: { ...calendar, ...fields } });
  const add = () => {
    const added = add_calendar_link(calendar.links, field);
    if (!added.ok) {
      set_error(added.error);
      return;
    }
    set_error(null);
    set_field("");
    save({ links: added.links });
  };

  return (
    <SettingsGroup title="Calendar">
      <SettingsRow label="Remind me" hint="How long before a meeting the reminder appears.">
        <SegmentedControl
          value={calendar.remind_minutes}
          options={REMIND_CHOICES}
          on_change={(remind_minutes) => save({ remind_minutes })}
        />
      </SettingsRow>
      {calendar.links.map((link, i) => {
        const feed = status.feeds.find((f) => f.link === link);
        return (
          <SettingsRow key={i} label={calendar_label(link)} hint={feed_hint(feed)}>
            {feed &&
              (feed.ok ? (
                <Check size={18} className="feed-ok" aria-label="Up to date" />
              ) : (
                <AlertTriangle size={18} className="feed-warning" aria-label="Not readable" />
              ))}
            <button
              type="button"
              className="small-button danger"
              onClick={() => save({ links: calendar.links.filter((l) => l !== link) })}
            >
              <X size={13} aria-hidden="true" /> Remove
            </button>
          </SettingsRow>
        );
      })}
      <div className="add-block">
        <div className="row-label">{calendar.links.length === 0 ? "Add your calendar" : "Add another calendar"}</div>
        <div className="row-hint">
          Paste its secret iCal address. <b>Google Calendar:</b> Settings → your calendar → Integrate calendar → Secret
          address in iCal format. <b>Outlook:</b> Settings → Calendar → Shared calendars → Publish a calendar → ICS link.
          The address stays on this computer.
        </div>
        <div className="field-line">
          <input
            type="text"
            className="text-field grow"
            spellCheck={false}
            aria-label="Calendar address"
            placeholder="https://calendar.google.com/calendar/ical/you%40gmail.com/private-0123abcd/basic.ics"
            value={field}
            onChange={(e) => set_field(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") add();
            }}
          />
          <button type="button" className="primary-button" disabled={field.trim() === ""} onClick={add}>
            <Plus size={14} aria-hidden="true" /> Add
          </button>
        </div>
        {error !== null && <div className="field-error">{error}</div>}
      </div>
      {calendar.links.length > 0 && <NextMeetingRow next={status.next} />}
    </SettingsGroup>
  );
}
