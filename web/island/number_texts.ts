// Number texts of the system figures, the memo meter and the tools.
import { clamp } from "../shared/clamp";
import type { SysmonSample } from "./island_types";

const GIB = 1024 ** 3;
const UNITS = ["KB", "MB", "GB", "TB"];

function is_count(n: unknown): n is number {
  return typeof n === "number" && Number.isFinite(n) && n >= 0;
}

export function share_percent(part: number, total: number): number {
  if (!(typeof total === "number" && total > 0)) return 0;
  return clamp(Math.round((part / total) * 100), 0, 100);
}

export function byte_size_text(n: number | null | undefined): string {
  if (!is_count(n)) return "–";
  if (n < 1024) return `${Math.round(n)} B`;
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value >= 10 ? Math.round(value) : value.toFixed(1)} ${UNITS[unit]}`;
}

export function rate_text(n: number | null | undefined): string {
  if (n === null || n === undefined) return "–";
  return `${byte_size_text(n)}/s`;
}

function gib_text(bytes: number): string {
  const value = bytes / GIB;
  if (value >= 100) return String(Math.round(value));
  return value.toFixed(1).replace(/\.0$/, "");
}

export function used_of_total_text(used: number, total: number): string {
  if (total >= GIB) return `${gib_text(used)} / ${gib_text(total)} GB`;
  return `${byte_size_text(used)} / ${byte_size_text(total)}`;
}

export interface IdleFigures {
  cpu: string;
  ram: string;
}

export function idle_system_figures(sample: SysmonSample | null | undefined): IdleFigures | null {
  if (!sample || !(sample.mem_total > 0)) return null;
  const cpu = typeof sample.cpu === "number" && Number.isFinite(sample.cpu) ? `${Math.round(sample.cpu)}%` : "–";
  return { cpu, ram: `${share_percent(sample.mem_used, sample.mem_total)}%` };
}

export function duration_clock_text(ms: number): string {
  const s = Math.max(0, Math.floor((Number.isFinite(ms) ? ms : 0) / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export function lit_segments(level: number, n: number): number {
  if (typeof level !== "number" || !Number.isFinite(level) || level <= 0) return 0;
  return Math.min(n, Math.max(1, Math.round(level * n)));
}
