// The phone bridge: its switch and state, a pairing code while it runs, and the paired phones.
import { useEffect, useState } from "react";
import { QrCode, Smartphone, Trash2, X } from "lucide-react";
import { invoke } from "../../shared/bridge";
import { use_event, use_now, use_page_visible } from "../../shared/hooks";
import { CopyButton, SectionFrame, SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { use_native_value, use_shown } from "../use_native_value";
import {
  bridge_port,
  device_hint,
  offer_time_text,
  seconds_left,
  type PairedPhone,
  type PhonePairing,
  type PhoneStatus,
} from "./phone_texts";
import "./phone.css";

const OFFER_TICK_MS = 1000;
const IDLE_TICK_MS = 30_000;

function bridge_hint(status: PhoneStatus | null): string {
  if (!status?.running) {
    return "Off. When on, paired phones on the same Wi-Fi can reach Pivra. Everything is encrypted and nothing goes through the internet.";
  }
  const port = bridge_port(status.address);
  const where = port === "" ? "Listening on your local network." : `Listening on your local network (port ${port}).`;
  return `${where} Pivra does not open the firewall: where one is on, let phones in.`;
}

function PairingOffer({ offer, clock, run }: { offer: PhonePairing; clock: number; run: (command: string) => void }) {
  const left = offer_time_text(seconds_left(offer.expires_at, clock));
  return (
    <div className="pairing-offer">
      {/* The application's own QR drawing; nothing else of a reply is ever markup. */}
      <div className="qr-box" dangerouslySetInnerHTML={{ __html: offer.svg }} />
      <div className="pairing-text">
        <div className="row-label">Scan with the Pivra app on your phone</div>
        <div className="row-hint">
          {`The code works once and expires in ${left}. Your phone and this computer must be on the same network.`}
        </div>
        <div className="pairing-buttons">
          <button type="button" className="small-button" onClick={() => run("cancel_phone_pairing")}>
            <X size={13} aria-hidden="true" /> Cancel
          </button>
          <CopyButton text={offer.uri} label="Copy link" />
        </div>
      </div>
    </div>
  );
}

function DeviceRow({ device, clock, remove }: { device: PairedPhone; clock: number; remove: () => void }) {
  return (
    <SettingsRow label={device.name} hint={device_hint(device, clock)}>
      <span className="status-dot" data-on={device.connected || undefined} />
      <button
        type="button"
        className="small-button danger device-remove"
        aria-label={`Remove ${device.name}`}
        onClick={remove}
      >
        <Trash2 size={13} aria-hidden="true" />
      </button>
    </SettingsRow>
  );
}

export function PhoneSection({ settings, save_settings_patch }: SectionProps) {
  const phone = settings.phone;
  const { value: status, ask } = use_native_value<PhoneStatus | null>("get_phone_status", null);
  const [error, set_error] = useState<string | null>(null);
  const shown = use_shown();
  useEffect(ask, [ask]);
  use_event("phone-changed", ask);
  use_event("phone-live", ask);

  const offer = status?.pairing ?? null;
  const clock = use_now(use_page_visible(), offer ? OFFER_TICK_MS : IDLE_TICK_MS);
  // The application no longer returns an offer that has expired.
  const expires_at = offer?.expires_at;
  useEffect(() => {
    if (expires_at !== undefined && clock >= expires_at) ask();
  }, [expires_at, clock, ask]);

  const run = (command: string, args: Record<string, unknown> = {}) => {
    invoke(command, args).then(
      () => {
        if (!shown()) return;
        set_error(null);
        ask();
      },
      (sentence) => {
        if (shown()) set_error(String(sentence));
      },
    );
  };
  const remove = (device: PairedPhone) => {
    if (window.confirm(`Remove ${device.name}? It will need to pair again.`)) run("remove_phone_device", { id: device.id });
  };
  const devices = status?.devices ?? [];

  return (
    <SectionFrame title="Phone" lead="Calls, messages and one-time codes from your Android phone, live on the island.">
      {error !== null && (
        <div className="error-box" role="alert">
          {error}
        </div>
      )}
      <SettingsGroup>
        <SettingsRow label="Phone bridge" hint={bridge_hint(status)}>
          <Switch on={phone.enabled} on_change={(enabled) => run("set_phone_enabled", { enabled })} />
        </SettingsRow>
        {status?.error && <div className="bridge-error">{status.error}</div>}
        <SettingsRow
          label="Money cards"
          hint="UPI and bank notifications (Google Pay, PhonePe, Paytm, bank apps and bank SMS) show as “₹500 received · from Asha”. Codes, balances, offers and money requests stay ordinary notifications."
        >
          <Switch
            on={phone.money_cards}
            on_change={(money_cards) => save_settings_patch({ phone: { ...phone, money_cards } })}
          />
        </SettingsRow>
      </SettingsGroup>
      {status?.running && (
        <SettingsGroup title="Pair a phone">
          {offer ? (
            <PairingOffer offer={offer} clock={clock} run={run} />
          ) : (
            <SettingsRow
              label="Show a pairing code"
              hint="Your phone app scans it once; after that they connect automatically."
            >
              <button type="button" className="primary-button" onClick={() => run("start_phone_pairing")}>
                <QrCode size={14} aria-hidden="true" /> Pair
              </button>
            </SettingsRow>
          )}
        </SettingsGroup>
      )}
      <SettingsGroup title="Paired phones">
        {devices.length > 0 ? (
          devices.map((device) => (
            <DeviceRow key={device.id} device={device} clock={clock} remove={() => remove(device)} />
          ))
        ) : (
          <div className="no-phones muted">
            <Smartphone size={15} aria-hidden="true" /> No phones yet.
          </div>
        )}
      </SettingsGroup>
    </SectionFrame>
  );
}
