// Paging of the tools grid: 8 tiles a page in 4 columns, or 10 in 5 columns once there are more
// than 8 tiles. The page index outlives the grid, so reopening the tools keeps the page.
export const WHEEL_THRESHOLD = 4;
export const WHEEL_SPACING_MS = 350;

export interface PagerLayout {
  per_page: number;
  columns: number;
  pages: number;
  page: number;
}

export function pager_layout(tiles: number, saved_page: number): PagerLayout {
  const per_page = tiles > 8 ? 10 : 8;
  const pages = Math.max(1, Math.ceil(tiles / per_page));
  return { per_page, columns: tiles > 8 ? 5 : 4, pages, page: Math.min(Math.max(0, saved_page), pages - 1) };
}

export function clamp_page(page: number, pages: number): number {
  return Math.min(Math.max(0, page), Math.max(0, pages - 1));
}

// Turns at most one page per spacing, whatever number of events a wheel flick delivers.
export function wheel_gate(spacing_ms = WHEEL_SPACING_MS) {
  let last = -Infinity;
  return (delta_y: number, pages: number, now: number): -1 | 0 | 1 => {
    if (pages < 2 || Math.abs(delta_y) < WHEEL_THRESHOLD) return 0;
    if (now - last < spacing_ms) return 0;
    last = now;
    return delta_y > 0 ? 1 : -1;
  };
}

let saved_page = 0;

export function saved_tool_page(): number {
  return saved_page;
}

export function save_tool_page(page: number): void {
  saved_page = page;
}
