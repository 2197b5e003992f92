// Whether the shelf's own drag-out of files is running; the island stays expanded meanwhile.
import { page_cell } from "./page_cell";
import { use_cell } from "./typing_holds";

export const shelf_drag_out_active = page_cell(false);

export function use_shelf_drag_out(): boolean {
  return use_cell(shelf_drag_out_active);
}
