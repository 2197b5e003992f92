// The typing holds (calculator field, note editor, phone reply box, and the keys hold of the
// island opened by the shortcut and of the Mirror and QR panels, for the arrows and Escape). Each lets the island window take the keyboard through
// island_typing and gives it back when the hold ends. The native
// side has a single typing mode, so ending any one hold ends it even while another is still on.
import { useSyncExternalStore } from "react";
import { failure_sentence, invoke } from "../shared/bridge";
import { invoke_logged, invoke_quietly } from "../shared/invoke_logged";
import { page_cell, type PageCell } from "./page_cell";

export const BLANK_REPLY = "Type a reply first.";

export interface TypingHolds {
  calc: PageCell<boolean>;
  notes: PageCell<boolean>;
  reply: PageCell<string | null>;
  keys: PageCell<number>;
  begin_calc_typing(): Promise<void>;
  end_calc_typing(restore: boolean): void;
  is_calc_typing(): boolean;
  begin_notes_typing(): void;
  end_notes_typing(restore: boolean): void;
  // Counted: the shortcut's island and a panel in it may both hold the keys.
  begin_keys(): void;
  end_keys(restore: boolean): void;
  // The window lost the keyboard: every keys hold is over.
  lose_keys(): void;
  open_reply(activity_id: string): void;
  close_reply(restore: boolean): void;
  send_reply(activity_id: string, text: string): Promise<string | null>;
}

function begin_typing(): Promise<void> {
  return invoke("island_typing", { typing: true, restore: true }).then(
    () => {},
    (sentence) => console.error(`island_typing failed: ${sentence}`),
  );
}

function end_typing(restore: boolean): void {
  invoke_logged("island_typing", { typing: false, restore });
}

export function create_typing_holds(): TypingHolds {
  const calc = page_cell(false);
  const notes = page_cell(false);
  const reply = page_cell<string | null>(null);
  const keys = page_cell(0);

  const close_reply = (restore: boolean) => {
    if (reply.get() === null) return;
    reply.set(null);
    end_typing(restore);
  };

  return {
    calc,
    notes,
    reply,
    keys,
    // Completes once the window may take the keyboard, so the calculator can focus its field then.
    begin_calc_typing() {
      if (calc.get()) return Promise.resolve();
      calc.set(true);
      return begin_typing();
    },
    end_calc_typing(restore) {
      if (!calc.get()) return;
      calc.set(false);
      end_typing(restore);
    },
    is_calc_typing: () => calc.get(),
    begin_notes_typing() {
      if (notes.get()) return;
      notes.set(true);
      void begin_typing();
    },
    end_notes_typing(restore) {
      if (!notes.get()) return;
      notes.set(false);
      end_typing(restore);
    },
    begin_keys() {
      const held = keys.get();
      keys.set(held + 1);
      if (held === 0) void begin_typing();
    },
    end_keys(restore) {
      const held = keys.get();
      if (held === 0) return;
      keys.set(held - 1);
      if (held === 1) end_typing(restore);
    },
    lose_keys() {
      if (keys.get() === 0) return;
      keys.set(0);
      end_typing(false);
    },
    open_reply(activity_id) {
      const before = reply.get();
      if (before === activity_id) return;
      reply.set(activity_id);
      if (before === null) void begin_typing();
      // Keeps the phone card alive while the user types; a card without a reply target ignores it.
      invoke_quietly("phone_reply_open", { activityId: activity_id });
    },
    close_reply,
    async send_reply(activity_id, text) {
      if (text.trim() === "") return BLANK_REPLY;
      try {
        await invoke("phone_reply", { activityId: activity_id, text });
      } catch (sentence) {
        return failure_sentence(sentence);
      }
      close_reply(true);
      return null;
    },
  };
}

export const holds = create_typing_holds();
export const {
  begin_calc_typing,
  end_calc_typing,
  is_calc_typing,
  begin_notes_typing,
  end_notes_typing,
  begin_keys,
  end_keys,
  lose_keys,
  open_reply,
  close_reply,
  send_reply,
} = holds;

export function use_cell<T>(cell: PageCell<T>): T {
  return useSyncExternalStore(cell.subscribe, cell.get);
}

export const use_calc_typing = () => use_cell(holds.calc);
export const use_notes_typing = () => use_cell(holds.notes);
export const use_open_reply = () => use_cell(holds.reply);
