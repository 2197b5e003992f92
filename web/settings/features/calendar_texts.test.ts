import { describe, expect, it } from "vitest";
import { ALREADY_ADDED, NOT_AN_ADDRESS, add_calendar_link, calendar_label, feed_hint, meeting_when } from "./calendar_texts";

describe("adding a calendar", () => {
  const stored = ["https://calendar.google.com/calendar/ical/a/basic.ics"];

  it.each([
    ["", NOT_AN_ADDRESS],
    ["   ", NOT_AN_ADDRESS],
    ["calendar.google.com/x.ics", NOT_AN_ADDRESS],
    ["webcals://p01-caldav.icloud.com/published/2/x", NOT_AN_ADDRESS],
    ["ftp://example.com/x.ics", NOT_AN_ADDRESS],
    ["https:/example.com/x.ics", NOT_AN_ADDRESS],
    [" https://calendar.google.com/calendar/ical/a/basic.ics\t", ALREADY_ADDED],
  ])("%j is refused: %s", (field, error) => {
    expect(add_calendar_link(stored, field)).toEqual({ ok: false, error });
  });

  it.each([
    ["WEBCAL://p01-caldav.icloud.com/published/2/x", "WEBCAL://p01-caldav.icloud.com/published/2/x"],
    ["  HTTPS://Outlook.office365.com/owa/calendar/x/calendar.ics ", "HTTPS://Outlook.office365.com/owa/calendar/x/calendar.ics"],
    ["http://intranet.example/cal.ics", "http://intranet.example/cal.ics"],
    // Only an exact repeat is one; a difference in case makes a new link.
    ["https://CALENDAR.google.com/calendar/ical/a/basic.ics", "https://CALENDAR.google.com/calendar/ical/a/basic.ics"],
  ])("%j is appended, trimmed", (field, link) => {
    expect(add_calendar_link(stored, field)).toEqual({ ok: true, links: [...stored, link] });
  });
});

describe("calendar_label", () => {
  it.each([
    ["https://calendar.google.com/calendar/ical/x/basic.ics", "Google Calendar"],
    ["webcal://outlook.live.com/owa/calendar/x/calendar.ics", "Outlook calendar"],
    ["https://outlook.office365.com/owa/calendar/x/reachcalendar.ics", "Outlook calendar"],
    ["https://calendar.live.com/calendar/x.ics", "Outlook calendar"],
    ["WEBCAL://p42-caldav.icloud.com/published/2/x", "iCloud calendar"],
    ["webcals://p42-caldav.icloud.com/published/2/x", "iCloud calendar"],
    ["https://team.example.org:8443/feed.ics", "team.example.org"],
    // Google is tested first.
    ["https://google.icloud.example/x", "Google Calendar"],
    ["not an address", "Calendar"],
    ["https://", "Calendar"],
    ["", "Calendar"],
  ])("%s is %s", (link, label) => {
    expect(calendar_label(link)).toBe(label);
  });
});

describe("feed rows", () => {
  it.each([
    [undefined, "Checking…"],
    [{ link: "x", ok: true, events: 1, error: null }, "1 events · up to date"],
    [{ link: "x", ok: true, events: 12, error: null }, "12 events · up to date"],
    [{ link: "x", ok: false, events: 0, error: "The calendar address answered 404." }, "The calendar address answered 404."],
    [{ link: "x", ok: false, events: 0, error: null }, "Couldn't read it"],
  ])("%o reads %s", (feed, hint) => {
    expect(feed_hint(feed)).toBe(hint);
  });
});

// Newer locale data puts a narrow no-break space before AM and PM.
function plain(text: string): string {
  return text.replace(/\u202f/g, " ");
}

describe("meeting_when", () => {
  // Berlin, winter (UTC+1). Now is 23:30 local on Tuesday 14 January 2025.
  const berlin = { time_zone: "Europe/Berlin", locale: "en-US" };
  const now = Date.UTC(2025, 0, 14, 22, 30);

  it.each([
    ["later the same evening", Date.UTC(2025, 0, 14, 22, 45), "today at 11:45 PM"],
    ["just after midnight", Date.UTC(2025, 0, 14, 23, 5), "tomorrow at 12:05 AM"],
    ["the next afternoon", Date.UTC(2025, 0, 15, 14, 0), "tomorrow at 3:00 PM"],
    ["two days on", Date.UTC(2025, 0, 16, 8, 0), "Thursday at 9:00 AM"],
    ["earlier today", Date.UTC(2025, 0, 14, 7, 0), "today at 8:00 AM"],
  ])("%s", (_, start, text) => {
    expect(plain(meeting_when(start, now, berlin))).toBe(text);
  });

  it("counts days in the zone, not in UTC", () => {
    // 00:30 on the 15th in Berlin is still the 14th in UTC.
    const after_midnight = Date.UTC(2025, 0, 14, 23, 30);
    expect(plain(meeting_when(Date.UTC(2025, 0, 15, 8, 0), after_midnight, berlin))).toBe("today at 9:00 AM");
    // In New York it is 18:30 on the 14th, and the meeting is at 03:00 on the 15th.
    const new_york = { time_zone: "America/New_York", locale: "en-US" };
    expect(plain(meeting_when(Date.UTC(2025, 0, 15, 8, 0), after_midnight, new_york))).toBe("tomorrow at 3:00 AM");
  });
});
