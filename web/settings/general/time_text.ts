// Quiet hours are minutes from local midnight; the time fields speak HH:MM.

function two_digits(n: number): string {
  return String(n).padStart(2, "0");
}

export function minutes_to_time_text(minutes: number): string {
  const m = Number.isFinite(minutes) ? Math.max(0, Math.floor(minutes)) : 0;
  return `${two_digits(Math.floor(m / 60))}:${two_digits(m % 60)}`;
}

export function time_text_to_minutes(text: string): number | null {
  const m = /^(\d+):(\d+)$/.exec(text);
  if (!m) return null;
  return Number(m[1]) * 60 + Number(m[2]);
}
