// The note editor's saves, apart from React: one chain so that saves never overlap and run in
// call order, and the rules for what a save sends.
import { failure_sentence, invoke } from "../shared/bridge";
import type { Note } from "./island_types";

export interface NoteSaverState {
  id: string | null;
  saved: string;
  latest: string;
  closed: boolean;
  // The last save was refused: `latest` is not in the application's notes.
  failed: boolean;
}

export interface NoteSaver {
  state: NoteSaverState;
  // Appends a save to the chain and returns the chain.
  save(): Promise<void>;
  // Waits for every pending save.
  settled(): Promise<void>;
}

export interface NoteSaverHooks {
  on_created(id: string): void;
  on_error(text: string | null): void;
}

export function note_saver(id: string | null, initial: string, hooks: NoteSaverHooks): NoteSaver {
  const state: NoteSaverState = { id, saved: initial, latest: initial, closed: false, failed: false };
  let chain: Promise<void> = Promise.resolve();
  const step = async () => {
    const text = state.latest;
    const nothing_to_save = state.id !== null ? text === state.saved : text.trim() === "";
    if (nothing_to_save) {
      state.failed = false;
      return;
    }
    const had_id = state.id !== null;
    try {
      const reply = await invoke<Note | null>("notes_save", { id: state.id, text });
      if (reply && !had_id && !state.closed) hooks.on_created(reply.id);
      state.id = reply ? reply.id : null;
      state.saved = text;
      state.failed = false;
      hooks.on_error(null);
    } catch (reason) {
      state.failed = true;
      hooks.on_error(failure_sentence(reason));
    }
  };
  return {
    state,
    save() {
      chain = chain.then(step);
      return chain;
    },
    settled: () => chain,
  };
}
