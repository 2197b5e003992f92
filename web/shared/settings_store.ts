// One page's copy of the settings: the page's defaults until the application answers, then
// whichever of reply, event or setter arrives last, always whole.
import { invoke, listen, type Unlisten } from "./bridge";
import { DEFAULT_SETTINGS } from "./defaults";
import type { Settings } from "./types";

export interface SettingsStore {
  get(): Settings;
  set(next: Settings): void;
  subscribe(listener: () => void): () => void;
  // Asks get_settings once and follows "settings-changed"; resolves with the unsubscription.
  connect(): Promise<Unlisten>;
}

export function create_settings_store(on_change: (settings: Settings) => void): SettingsStore {
  let current = DEFAULT_SETTINGS;
  const listeners = new Set<() => void>();

  const set = (next: Settings) => {
    current = next;
    on_change(current);
    for (const listener of listeners) listener();
  };

  const connect = async (): Promise<Unlisten> => {
    on_change(current);
    const reply = invoke<Settings>("get_settings").then(set, (sentence) => {
      console.error(`get_settings failed: ${sentence}`);
    });
    let unlisten: Unlisten = () => {};
    try {
      unlisten = await listen<Settings>("settings-changed", set);
    } catch (sentence) {
      console.error(`could not follow settings-changed: ${sentence}`);
    }
    await reply;
    return unlisten;
  };

  return {
    get: () => current,
    set,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    connect,
  };
}
