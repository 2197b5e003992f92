// One note being written. It saves 600 ms after the last change and on every way of closing;
// saves run one after another, and a delete waits for them so a late save cannot bring the
// note back.
import { Pin, PinOff, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { failure_sentence, invoke } from "../shared/bridge";
import { use_event } from "../shared/hooks";
import { note_saver, type NoteSaver } from "./note_saver";
import { NOTE_AUTOSAVE_MS } from "./notes_text";
import { PanelHeader } from "./PanelHeader";
import { begin_notes_typing, end_notes_typing } from "./typing_holds";

export const NOTE_MAX_UNITS = 20000;
const REFOCUS_MS = 60;

interface Props {
  id: string | null;
  initial: string;
  pinned: boolean;
  onCreated: (id: string) => void;
  onClose: () => void;
}

export function NoteEditor({ id, initial, pinned, onCreated, onClose }: Props) {
  const [text, set_text] = useState(initial);
  const [error, set_error] = useState<string | null>(null);
  const [has_id, set_has_id] = useState(id !== null);
  const field = useRef<HTMLTextAreaElement>(null);
  const autosave = useRef<number | undefined>(undefined);
  const callbacks = useRef({ onCreated, onClose });
  callbacks.current = { onCreated, onClose };
  const saver = useRef<NoteSaver | null>(null);
  if (saver.current === null) {
    saver.current = note_saver(id, initial, {
      on_created: (made) => {
        set_has_id(true);
        callbacks.current.onCreated(made);
      },
      on_error: set_error,
    });
  }
  const notes = saver.current;

  // A text the application refused to save keeps the editor open, with the reason, so that
  // what was typed is not lost.
  const close = async (restore: boolean) => {
    if (notes.state.closed) return;
    notes.state.closed = true;
    window.clearTimeout(autosave.current);
    await notes.save();
    if (notes.state.failed) {
      notes.state.closed = false;
      return;
    }
    end_notes_typing(restore);
    callbacks.current.onClose();
  };

  useEffect(() => {
    notes.state.closed = false;
    begin_notes_typing();
    const focus = () => {
      const el = field.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
    };
    focus();
    const again = window.setTimeout(focus, REFOCUS_MS);
    return () => {
      window.clearTimeout(again);
      window.clearTimeout(autosave.current);
      if (!notes.state.closed) {
        notes.state.closed = true;
        void notes.save();
        end_notes_typing(true);
      }
    };
  }, [notes]);

  use_event("island-typing-ended", () => void close(false));

  const change = (value: string) => {
    set_text(value);
    notes.state.latest = value;
    window.clearTimeout(autosave.current);
    autosave.current = window.setTimeout(() => void notes.save(), NOTE_AUTOSAVE_MS);
  };

  const toggle_pin = async () => {
    await notes.save();
    const current = notes.state.id;
    if (current === null) return;
    try {
      await invoke("notes_pin", { id: pinned ? null : current });
    } catch (reason) {
      set_error(failure_sentence(reason));
    }
  };

  const remove = async () => {
    window.clearTimeout(autosave.current);
    notes.state.closed = true;
    await notes.settled();
    if (notes.state.id !== null) {
      try {
        await invoke("notes_delete", { id: notes.state.id });
      } catch (reason) {
        // The note stays as it is, and so does the editor.
        notes.state.closed = false;
        set_error(failure_sentence(reason));
        return;
      }
    }
    notes.state.id = null;
    notes.state.saved = "";
    notes.state.latest = "";
    end_notes_typing(true);
    callbacks.current.onClose();
  };

  // A press on these buttons leaves the focus in the field.
  const keep_focus = (e: { preventDefault(): void }) => e.preventDefault();

  return (
    <div className="note-editor">
      <PanelHeader title={has_id ? "Note" : "New note"} onClose={() => void close(true)}>
        <button
          type="button"
          className={`icon-btn small note-pin${pinned ? " on" : ""}`}
          title={pinned ? "Unpin from the island" : "Pin to the island"}
          onMouseDown={keep_focus}
          onClick={() => void toggle_pin()}
        >
          {pinned ? <PinOff size={14} /> : <Pin size={14} />}
        </button>
        <button type="button" className="icon-btn small" title="Delete" onMouseDown={keep_focus} onClick={() => void remove()}>
          <Trash2 size={14} />
        </button>
      </PanelHeader>
      <textarea
        ref={field}
        className="note-field"
        value={text}
        maxLength={NOTE_MAX_UNITS}
        placeholder="Type a note…"
        spellCheck
        onChange={(e) => change(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            void close(true);
          }
        }}
        onBlur={() => {
          window.setTimeout(() => {
            if (!document.hasFocus()) void close(false);
          }, 0);
        }}
      />
      <div className="reply-row">
        <span className={`reply-hint${error ? " error" : ""}`}>{error ?? "Saved as you type · Esc to close"}</span>
        <button type="button" className="btn primary" onMouseDown={keep_focus} onClick={() => void close(true)}>
          Done
        </button>
      </div>
    </div>
  );
}
