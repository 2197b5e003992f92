// What the Clipboard tab shows of the history: pinned items first, five rows, one-line previews.
import type { ClipItem } from "./island_types";

export const CLIP_ROWS_SHOWN = 5;
export const CLIP_PREVIEW_UNITS = 90;
export const CLIP_MARK_MS = 1200;

// Runs of white space become one blank and the ends go; a longer text keeps its first 89 UTF-16
// code units and an ellipsis.
export function clip_preview(text: string): string {
  const flat = text.replace(/\s+/g, " ").trim();
  if (flat.length <= CLIP_PREVIEW_UNITS) return flat;
  return `${flat.slice(0, CLIP_PREVIEW_UNITS - 1)}…`;
}

// The first row that can be scrolled to: the last five rows show.
export function clip_last_first(count: number): number {
  return Math.max(0, count - CLIP_ROWS_SHOWN);
}

export function clip_first(count: number, wanted: number): number {
  return Math.max(0, Math.min(wanted, clip_last_first(count)));
}

// Pinned items, then the others, each group in the order received: the five rows from `first`.
export function clip_rows(items: ClipItem[], first = 0): ClipItem[] {
  const ordered = [...items.filter((i) => i.pinned), ...items.filter((i) => !i.pinned)];
  const from = clip_first(ordered.length, first);
  return ordered.slice(from, from + CLIP_ROWS_SHOWN);
}

// The rows below the five shown from `first`.
export function clip_more_text(items: ClipItem[], first = 0): string {
  const below = items.length - clip_first(items.length, first) - CLIP_ROWS_SHOWN;
  return below > 0 ? `${below} more` : "";
}

export function clip_above_text(items: ClipItem[], first: number): string {
  const above = clip_first(items.length, first);
  return above > 0 ? `${above} above` : "";
}
