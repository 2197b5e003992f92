// Time and number texts the pages print.
import type { Media } from "./types";

function two_digits(n: number): string {
  return String(n).padStart(2, "0");
}

// The 12-hour clock carries no AM/PM mark: the island has room for four digits only.
export function format_clock(date: Date, use_24h: boolean): string {
  const h = date.getHours();
  const m = two_digits(date.getMinutes());
  if (use_24h) return `${two_digits(h)}:${m}`;
  const h12 = h % 12 === 0 ? 12 : h % 12;
  return `${h12}:${m}`;
}

export function format_elapsed(ms: number): string {
  const s = Math.floor(Math.max(0, Number.isFinite(ms) ? ms : 0) / 1000);
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  const seconds = s % 60;
  if (hours > 0) return `${hours}:${two_digits(minutes)}:${two_digits(seconds)}`;
  return `${minutes}:${two_digits(seconds)}`;
}

// Rounded up so that a countdown shows 0:00 only once it has really ended.
export function format_countdown(ends_at: number, now: number): string {
  const left = Math.max(0, ends_at - now);
  return format_elapsed(Math.ceil(left / 1000) * 1000);
}

export function media_position(media: Media, updated_at: number, now: number): number | null {
  if (media.position_ms === undefined || media.position_ms === null) return null;
  let position = media.position_ms;
  if (media.playing) position += Math.max(0, now - updated_at);
  if (media.duration_ms !== undefined && media.duration_ms !== null) position = Math.min(position, media.duration_ms);
  return position;
}

export function clamp_unit(x: number | null | undefined): number {
  if (typeof x !== "number" || !Number.isFinite(x)) return 0;
  return Math.min(1, Math.max(0, x));
}

export function percent_text(x: number | null | undefined): string {
  return `${Math.round(clamp_unit(x) * 100)}%`;
}
