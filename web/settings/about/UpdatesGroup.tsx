// Checking for a newer Pivra and starting its download, which the island then follows.
import { useEffect, useRef, useState } from "react";
import { Download, RefreshCw } from "lucide-react";
import { invoke } from "../../shared/bridge";
import { invoke_logged } from "../../shared/invoke_logged";
import { SettingsGroup, SettingsRow } from "../blocks";
import { use_native_value, use_shown } from "../use_native_value";
import { error_sentence } from "./error_sentence";

export interface UpdateCheck {
  current: string;
  latest: string | null;
  available: boolean;
  can_install: boolean;
  message: string;
}

export const NO_UPDATE_ADDRESS = "This copy of Pivra has no update address, so it does not check for updates.";

function failed_check(sentence: unknown): UpdateCheck {
  return { current: "", latest: null, available: false, can_install: false, message: error_sentence(String(sentence)) };
}

export function UpdatesGroup() {
  const [result, set_result] = useState<UpdateCheck | null>(null);
  const [checking, set_checking] = useState(false);
  const [downloading, set_downloading] = useState(false);
  // Two presses can land before the button is drawn disabled; only the first one counts.
  const pressed = useRef({ checking: false, downloading: false });
  const shown = use_shown();
  // undefined until the application answers; null when there is no service to ask.
  const address = use_native_value<string | null | undefined>("get_update_address", undefined);
  const { ask: ask_address } = address;
  useEffect(ask_address, [ask_address]);

  const check = () => {
    if (pressed.current.checking) return;
    pressed.current.checking = true;
    set_checking(true);
    invoke<UpdateCheck>("check_for_updates")
      .then(
        (reply) => reply,
        (sentence) => failed_check(sentence),
      )
      .then((next) => {
        pressed.current.checking = false;
        if (!shown()) return;
        set_result(next);
        set_checking(false);
      });
  };

  const update = () => {
    if (pressed.current.downloading) return;
    pressed.current.downloading = true;
    set_downloading(true);
    invoke_logged("start_update");
  };

  const installable = result?.available === true && result.can_install === true;
  if (address.value === null) {
    return (
      <SettingsGroup title="Updates">
        <SettingsRow label={NO_UPDATE_ADDRESS} />
      </SettingsGroup>
    );
  }
  return (
    <SettingsGroup title="Updates">
      <SettingsRow
        label={result?.message ?? "Pivra checks for updates twice a day."}
        hint={result?.current ? `You have version ${result.current}.` : undefined}
      >
        {installable ? (
          <button type="button" className="primary-button" disabled={downloading} onClick={update}>
            <Download size={14} aria-hidden="true" />{" "}
            {downloading ? "Downloading… (see the island)" : `Update to ${result.latest}`}
          </button>
        ) : (
          <button type="button" className="small-button" disabled={checking} onClick={check}>
            <RefreshCw size={13} aria-hidden="true" /> {checking ? "Checking…" : "Check now"}
          </button>
        )}
      </SettingsRow>
    </SettingsGroup>
  );
}
