// The notes panel of the Tools tab: the newest notes with the pinned one first, or the editor of
// one note in their place.
import { Pin, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { failure_sentence, invoke } from "../shared/bridge";
import { use_now } from "../shared/hooks";
import { invoke_logged } from "../shared/invoke_logged";
import { NoteEditor } from "./NoteEditor";
import { note_age_text, note_preview, notes_in_order } from "./notes_text";
import { PanelHeader } from "./PanelHeader";
import { notes_state } from "./view_states";

export const NOTES_MAX = 50;
export const NOTE_ROWS_SHOWN = 4;

interface Editing {
  id: string | null;
  initial: string;
  opened: number;  // one editor per opening, kept when a new note gets its id
}

export function NotesPanel({ onClose }: { onClose: () => void }) {
  const data = notes_state();
  const now = use_now(true, 30000);
  const [editing, set_editing] = useState<Editing | null>(null);
  const [error, set_error] = useState<string | null>(null);

  if (editing) {
    return (
      <NoteEditor
        key={editing.opened}
        id={editing.id}
        initial={editing.initial}
        pinned={editing.id !== null && editing.id === data.pinned}
        onCreated={(id) => set_editing((e) => (e ? { ...e, id } : e))}
        onClose={() => set_editing(null)}
      />
    );
  }

  const ordered = notes_in_order(data);
  const open = (id: string | null) => {
    const note = id === null ? undefined : data.notes.find((n) => n.id === id);
    set_editing({ id, initial: note ? note.text : "", opened: Date.now() });
  };
  const pin = (id: string) => {
    invoke("notes_pin", { id: data.pinned === id ? null : id }).then(
      () => set_error(null),
      (reason) => set_error(failure_sentence(reason)),
    );
  };

  return (
    <div className="notes-panel">
      <PanelHeader title="Notes" onClose={onClose}>
        <button type="button" className="btn quick-new" disabled={data.notes.length >= NOTES_MAX} onClick={() => open(null)}>
          <Plus size={13} /> New
        </button>
      </PanelHeader>
      {ordered.length === 0 ? (
        <div className="empty">
          <div className="empty-title">No notes yet</div>
          <div className="empty-sub">Jot something down. Pin a note to see its first line on the island.</div>
        </div>
      ) : (
        <div className="rows">
          {ordered.slice(0, NOTE_ROWS_SHOWN).map((note) => {
            const is_pinned = note.id === data.pinned;
            const preview = note_preview(note.text, 60);
            return (
              <div key={note.id} className="row-item">
                <button
                  type="button"
                  className={`icon-btn small note-pin${is_pinned ? " on" : ""}`}
                  title={is_pinned ? "Unpin from the island" : "Pin to the island"}
                  onClick={() => pin(note.id)}
                >
                  <Pin size={14} fill={is_pinned ? "currentColor" : "none"} />
                </button>
                <button type="button" className="row-main" title="Open" onClick={() => open(note.id)}>
                  <span className="row-text">{preview === "" ? "Empty note" : preview}</span>
                  <span className="row-meta">{note_age_text(note.updated, now)}</span>
                </button>
                <button type="button" className="icon-btn small" title="Delete" onClick={() => invoke_logged("notes_delete", { id: note.id })}>
                  <Trash2 size={14} />
                </button>
              </div>
            );
          })}
        </div>
      )}
      {(ordered.length > NOTE_ROWS_SHOWN || error) && (
        <div className="rows-foot">
          <span>{error ?? `${ordered.length - NOTE_ROWS_SHOWN} more`}</span>
        </div>
      )}
    </div>
  );
}
