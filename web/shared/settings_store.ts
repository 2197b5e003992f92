// One page's copy of the settings: the page's defaults until the application answers, then
// whichever of reply, event or setter arrives last, always whole.
import { invoke, listen, type Unlisten } from "./bridge";
import { DEFAULT_SETTINGS } from "./defaults";
import type { Settings } from "./types";

export interface ConnectOptions {
  // Asks get_settings again this long after a failure, until a record has arrived.
  retry_ms?: number;
}

export interface SettingsStore {
  get(): Settings;
  // The page's own change; it does not count as a record from the application.
  set(next: Settings): void;
  // True once a get_settings reply or a "settings-changed" payload has arrived.
  loaded(): boolean;
  subscribe(listener: () => void): () => void;
  // Records from the application are taken only while this answers true (by default always).
  set_record_filter(accept: (record: Settings) => boolean): void;
  // Asks get_settings and follows "settings-changed"; resolves with the unsubscription once the
  // first answer is in. A second call joins the first.
  connect(options?: ConnectOptions): Promise<Unlisten>;
}

export function create_settings_store(on_change: (settings: Settings) => void): SettingsStore {
  let current = DEFAULT_SETTINGS;
  let has_record = false;
  let accept: (record: Settings) => boolean = () => true;
  let connecting: Promise<Unlisten> | null = null;
  const listeners = new Set<() => void>();

  const set = (next: Settings) => {
    current = next;
    on_change(current);
    for (const listener of listeners) listener();
  };

  const receive = (record: Settings) => {
    if (!accept(record)) return;
    has_record = true;
    set(record);
  };

  const ask = (retry_ms: number | undefined): Promise<void> =>
    invoke<Settings>("get_settings").then(receive, (sentence) => {
      console.error(`get_settings failed: ${sentence}`);
      if (retry_ms !== undefined) {
        setTimeout(() => {
          if (!has_record) void ask(retry_ms);
        }, retry_ms);
      }
    });

  const connect = async (options: ConnectOptions): Promise<Unlisten> => {
    on_change(current);
    const reply = ask(options.retry_ms);
    let unlisten: Unlisten = () => {};
    try {
      unlisten = await listen<Settings>("settings-changed", receive);
    } catch (sentence) {
      console.error(`could not follow settings-changed: ${sentence}`);
    }
    await reply;
    return unlisten;
  };

  return {
    get: () => current,
    set,
    loaded: () => has_record,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set_record_filter(filter) {
      accept = filter;
    },
    connect(options = {}) {
      connecting ??= connect(options);
      return connecting;
    },
  };
}
