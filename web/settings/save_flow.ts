// The one way the settings page changes settings: merge the patch into the page copy, show it at
// once, send the whole record, and let the application's stored record replace the copy.
//
// Several saves can be in flight while a slider is dragged. Only the reply to the newest save
// sent replaces the copy; an older reply, and any record the application announces while a save
// is in flight, describe a state the newest save has already moved past. The banner follows the
// newest save that has answered.
import type { Settings } from "../shared/types";

export type SettingsPatch = Partial<Settings>;
export type SaveSettingsPatch = (patch: SettingsPatch) => void;

export interface SaveFlowHost {
  get(): Settings;
  set(next: Settings): void;
  // False until the copy holds a record from the application: a save before that would store
  // the page's defaults over the user's settings.
  loaded(): boolean;
  save(settings: Settings): Promise<Settings>;
  show_banner(text: string | null): void;
}

export interface SaveFlow {
  save_settings_patch: SaveSettingsPatch;
  // Whether a record announced by the application may replace the copy now.
  accepts_records(): boolean;
}

export function merge_patch(settings: Settings, patch: SettingsPatch): Settings {
  return { ...settings, ...patch };
}

export function create_save_flow(host: SaveFlowHost): SaveFlow {
  let sent = 0;
  let answered = 0;
  let in_flight = 0;

  const answer = (seq: number, banner: string | null, stored: Settings | null) => {
    in_flight--;
    if (seq < answered) return;
    answered = seq;
    host.show_banner(banner);
    if (stored && seq === sent) host.set(stored);
  };

  const save_settings_patch: SaveSettingsPatch = (patch) => {
    if (!host.loaded()) return;
    const merged = merge_patch(host.get(), patch);
    host.set(merged);
    const seq = ++sent;
    in_flight++;
    host.save(merged).then(
      (stored) => answer(seq, null, stored),
      (sentence) => answer(seq, String(sentence), null),
    );
  };

  return { save_settings_patch, accepts_records: () => in_flight === 0 };
}
