// Per-view copies of native states: each view that reads them asks once at mount and follows the
// event while it lives. Getter failures are ignored; the view keeps its last value.
import { useEffect, useState } from "react";
import { invoke } from "../shared/bridge";
import { use_event } from "../shared/hooks";
import type { NotesData, QuickStatus } from "./island_types";
import { note_preview } from "./notes_text";

export const EMPTY_QUICK_STATUS: QuickStatus = { reading: false, scanning: false };
export const EMPTY_NOTES: NotesData = { notes: [], pinned: null };

function use_native_copy<T>(command: string, event: string, initial: T): T {
  const [value, set_value] = useState(initial);
  useEffect(() => {
    let live = true;
    invoke<T>(command).then(
      (reply) => {
        if (live) set_value(reply);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [command]);
  use_event<T>(event, set_value);
  return value;
}

// Hooks, named as the views call them.
export function quick_tools_state(): QuickStatus {
  return use_native_copy("get_quick_tools", "quick-tools", EMPTY_QUICK_STATUS);
}

export function notes_state(): NotesData {
  return use_native_copy("notes_list", "notes", EMPTY_NOTES);
}

export function pinned_preview_of(data: NotesData): string | null {
  if (!data || !Array.isArray(data.notes)) return null;
  const note = data.notes.find((n) => n.id === data.pinned);
  if (!note) return null;
  const preview = note_preview(note.text, 28);
  return preview === "" ? null : preview;
}

export function pinned_note_preview(): string | null {
  return pinned_preview_of(notes_state());
}
