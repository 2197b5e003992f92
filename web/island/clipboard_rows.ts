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

// Pinned items, then the others, each group in the order received.
export function clip_rows(items: ClipItem[]): ClipItem[] {
  return [...items.filter((i) => i.pinned), ...items.filter((i) => !i.pinned)].slice(0, CLIP_ROWS_SHOWN);
}

export function clip_more_text(items: ClipItem[]): string {
  return items.length > CLIP_ROWS_SHOWN ? `${items.length - CLIP_ROWS_SHOWN} more` : "";
}
