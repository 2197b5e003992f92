// Page-side copies of native states that several views read. The first subscriber starts both
// the event and the getter; whichever lands last wins, so a late getter reply may briefly
// replace a newer event value until the next event.
import { useSyncExternalStore } from "react";
import { invoke, listen } from "../shared/bridge";
import type { MemoStatus, QuickStatus } from "./island_types";

export interface NativeStateStore<T> {
  get(): T;
  subscribe(listener: () => void): () => void;
}

export function native_state_store<T>(event: string, command: string, initial: T): NativeStateStore<T> {
  let value = initial;
  let started = false;
  const listeners = new Set<() => void>();
  const set = (next: T) => {
    value = next;
    for (const listener of [...listeners]) listener();
  };
  const start = () => {
    listen<T>(event, set).catch((sentence) => console.error(`could not follow ${event}: ${sentence}`));
    invoke<T>(command).then(set, () => {});
  };
  return {
    get: () => value,
    subscribe(listener) {
      listeners.add(listener);
      if (!started) {
        started = true;
        start();
      }
      return () => void listeners.delete(listener);
    },
  };
}

export const DEFAULT_MEMO_STATUS: MemoStatus = { recording: false, started_at: null, level: 0, max_ms: 600_000 };

export const memo_state_store = native_state_store<MemoStatus>("memo", "memo_state", DEFAULT_MEMO_STATUS);
export const drawing_state_store = native_state_store<boolean>("draw-state", "draw_state", false);
export const quick_tools_state = native_state_store<QuickStatus>("quick-tools", "get_quick_tools", {
  reading: false,
  scanning: false,
});

export function use_native_state<T>(store: NativeStateStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.get);
}
