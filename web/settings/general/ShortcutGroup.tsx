// The global shortcut: a switch, and a recorder that reads the next key combination pressed.
// While it records, the application's own shortcut is paused so that it cannot fire.
import { useEffect, useRef, useState } from "react";
import { Keyboard } from "lucide-react";
import { invoke } from "../../shared/bridge";
import { use_event } from "../../shared/hooks";
import type { HotkeyStatus } from "../../shared/types";
import { SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { DEFAULT_SHORTCUT, read_shortcut_keydown, shortcut_caps } from "./shortcut_keys";

const RECORDING_HINT = "Press the keys together. Esc cancels.";
const IDLE_HINT =
  "Works in any app, without taking the keyboard from what you're typing in. Click to record a different one.";

function pause_hotkey(paused: boolean): void {
  invoke("hotkey_pause", { paused }).catch(() => {});
}

export function ShortcutGroup({ settings, save_settings_patch }: SectionProps) {
  const [status, set_status] = useState<HotkeyStatus | null>(null);
  const [recording, set_recording] = useState(false);
  const [partial, set_partial] = useState("");
  const [message, set_message] = useState<string | null>(null);
  const shortcut = settings.toggle_hotkey ?? DEFAULT_SHORTCUT;
  const enabled = shortcut !== "";

  useEffect(() => {
    invoke<HotkeyStatus>("hotkey_status").then(set_status, () => {});
    // Leaving the section resumes the shortcut, whether or not it was recording.
    return () => pause_hotkey(false);
  }, []);
  use_event<HotkeyStatus>("hotkey", set_status);

  const start = () => {
    set_recording(true);
    pause_hotkey(true);
  };
  const stop = () => {
    set_recording(false);
    set_partial("");
    pause_hotkey(false);
  };

  // The newest handlers, for the window listeners that live as long as one recording.
  const save = useRef(save_settings_patch);
  save.current = save_settings_patch;
  useEffect(() => {
    if (!recording) return;
    const on_key_down = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      const result = read_shortcut_keydown(e);
      if (result.kind === "partial") set_partial(result.text);
      else if (result.kind === "cancel") stop();
      else if (result.kind === "invalid") set_message(result.message);
      else {
        set_message(null);
        save.current({ toggle_hotkey: result.shortcut });
        stop();
      }
    };
    const on_key_up = (e: KeyboardEvent) => {
      if (!e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey) set_partial("");
    };
    // Not in the capture phase: there it would also hear every element losing focus.
    const on_window_blur = () => stop();
    window.addEventListener("keydown", on_key_down, true);
    window.addEventListener("keyup", on_key_up, true);
    window.addEventListener("blur", on_window_blur);
    return () => {
      window.removeEventListener("keydown", on_key_down, true);
      window.removeEventListener("keyup", on_key_up, true);
      window.removeEventListener("blur", on_window_blur);
    };
  }, [recording]);

  const switch_shortcut = (on: boolean) => {
    set_message(null);
    if (recording) stop();
    save_settings_patch({ toggle_hotkey: on ? DEFAULT_SHORTCUT : "" });
  };
  const click_field = () => {
    set_message(null);
    if (recording) stop();
    else start();
  };

  // A refused combination is what the person needs to read, recording or not.
  let hint = IDLE_HINT;
  if (message !== null) hint = message;
  else if (recording) hint = RECORDING_HINT;
  else if (status?.error && status.shortcut === shortcut) hint = status.error;

  return (
    <SettingsGroup title="Shortcut">
      <SettingsRow
        label="Open and close the island with a shortcut"
        hint="Press it anywhere to open the island; press it again, or point at the island and away, to close it."
      >
        <Switch on={enabled} on_change={switch_shortcut} />
      </SettingsRow>
      {enabled && (
        <SettingsRow label="Shortcut" hint={hint}>
          <button
            type="button"
            className="small-button shortcut-field"
            title="Click, then press the new keys"
            data-recording={recording || undefined}
            data-error={(!recording && !!status?.error) || undefined}
            onClick={click_field}
          >
            <Keyboard size={15} aria-hidden="true" />
            {recording ? (
              <span className="shortcut-partial">{partial === "" ? "Press keys…" : partial}</span>
            ) : (
              shortcut_caps(shortcut).map((part, i) => (
                <kbd key={i} className="key-cap">
                  {part}
                </kbd>
              ))
            )}
          </button>
        </SettingsRow>
      )}
    </SettingsGroup>
  );
}
