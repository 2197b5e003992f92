// What the Shelf tab shows of the shelf: five rows, sizes for people, and when a press on a row
// becomes a drag.
import type { PhoneLive } from "../shared/types";
import type { ShelfItem } from "./island_types";

export const SHELF_ROWS_SHOWN = 5;
export const SHELF_MARK_MS = 1200;
// A press becomes a drag once the pointer is more than this far from where it went down.
export const DRAG_START_PX = 4;

const UNITS = ["KB", "MB", "GB", "TB"];

// 1023 -> "1023 B", 1536 -> "1.5 KB", 10240 -> "10 KB", 1048576 -> "1.0 MB".
export function shelf_size_text(size: number): string {
  if (size < 1024) return `${size} B`;
  let value = size / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value >= 10 ? Math.round(value) : value.toFixed(1)} ${UNITS[unit]}`;
}

export type ShelfMark = "copied" | "sending";

export function shelf_meta_text(item: ShelfItem, mark: ShelfMark | null): string {
  if (item.missing) return "missing";
  if (mark) return mark;
  return item.size === null ? "" : shelf_size_text(item.size);
}

export function shelf_more_text(items: ShelfItem[]): string {
  return items.length > SHELF_ROWS_SHOWN ? `${items.length - SHELF_ROWS_SHOWN} more` : "";
}

// The send-to-phone button's title, or null when the row gets none.
export function send_to_phone_title(item: ShelfItem, phone: PhoneLive): string | null {
  if (item.missing || item.folder || !phone.connected || !phone.can_files) return null;
  return `Send to ${phone.name || "your phone"}`;
}

export function beyond_drag_start(from: { x: number; y: number }, x: number, y: number): boolean {
  return Math.abs(x - from.x) > DRAG_START_PX || Math.abs(y - from.y) > DRAG_START_PX;
}
