// The Calendar group's texts and the page's test of a new feed address.

export const NOT_AN_ADDRESS = "Paste the calendar's address. It starts with https:// or webcal://";
export const ALREADY_ADDED = "That calendar is already added.";

export type AddLink = { ok: true; links: string[] } | { ok: false; error: string };

export function add_calendar_link(links: readonly string[], field: string): AddLink {
  const link = field.trim();
  if (!/^(https?|webcal):\/\//i.test(link)) return { ok: false, error: NOT_AN_ADDRESS };
  if (links.includes(link)) return { ok: false, error: ALREADY_ADDED };
  return { ok: true, links: [...links, link] };
}

export function calendar_label(link: string): string {
  let host: string;
  try {
    host = new URL(link.replace(/^webcal:/i, "https:")).hostname;
  } catch {
    return "Calendar";
  }
  if (host === "") return "Calendar";
  if (host.includes("google")) return "Google Calendar";
  if (host.includes("outlook") || host.includes("office365") || host.includes("live.com")) return "Outlook calendar";
  if (host.includes("icloud")) return "iCloud calendar";
  return host;
}

export interface FeedStatus {
  link: string;
  ok: boolean;
  events: number;
  error: string | null;
}

export function feed_hint(feed: FeedStatus | undefined): string {
  if (!feed) return "Checking…";
  if (feed.ok) return `${feed.events} events · up to date`;
  return feed.error ?? "Couldn't read it";
}

export interface ZoneOptions {
  // Both default to the user's own.
  time_zone?: string;
  locale?: string;
}

// The calendar day of an instant in the zone, as a day count, so that days compare by number.
function day_number(ms: number, time_zone: string | undefined): number {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: time_zone,
    year: "numeric",
    month: "numeric",
    day: "numeric",
  }).formatToParts(new Date(ms));
  const part = (type: string) => Number(parts.find((p) => p.type === type)!.value);
  return Date.UTC(part("year"), part("month") - 1, part("day")) / 86_400_000;
}

export function meeting_when(start_ms: number, now_ms: number, zone: ZoneOptions = {}): string {
  const days = day_number(start_ms, zone.time_zone) - day_number(now_ms, zone.time_zone);
  const start = new Date(start_ms);
  const day =
    days === 0
      ? "today"
      : days === 1
        ? "tomorrow"
        : start.toLocaleDateString(zone.locale, { weekday: "long", timeZone: zone.time_zone });
  const time = start.toLocaleTimeString(zone.locale, { hour: "numeric", minute: "2-digit", timeZone: zone.time_zone });
  return `${day} at ${time}`;
}
