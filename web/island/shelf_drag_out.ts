// The shelf's own drag of files out of the island: one at a time for the whole page. The island
// stays expanded while it runs.
import { invoke } from "../shared/bridge";
import { page_cell } from "./page_cell";
import { use_cell } from "./typing_holds";

export const shelf_drag_out_active = page_cell(false);

export function use_shelf_drag_out(): boolean {
  return use_cell(shelf_drag_out_active);
}

// Runs the native drag of these shelf entries and gives how it ended ("copied", "cancelled",
// "not-started"); null when one already runs, for no ids, or when the application refused (logged).
export async function start_shelf_drag_out(ids: string[]): Promise<string | null> {
  if (shelf_drag_out_active.get() || ids.length === 0) return null;
  shelf_drag_out_active.set(true);
  try {
    return await invoke<string>("shelf_drag_out", { ids });
  } catch (sentence) {
    console.error(`shelf_drag_out failed: ${sentence}`);
    return null;
  } finally {
    shelf_drag_out_active.set(false);
  }
}
