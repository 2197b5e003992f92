// The phone link's status as the settings page reads it, and the texts the Phone section makes
// of it.

export interface PairedPhone {
  id: string;
  name: string;
  connected: boolean;
  last_seen: number | null;
  battery: { percent: number; charging: boolean } | null;
}

export interface PhonePairing {
  uri: string;
  svg: string;
  expires_at: number;
}

export interface PhoneStatus {
  running: boolean;
  address: string | null;
  error: string | null;
  devices: PairedPhone[];
  pairing: PhonePairing | null;
}

// Whole seconds until the offer expires, rounded up; never below 0.
export function seconds_left(expires_at: number, clock: number): number {
  return Math.max(0, Math.ceil((expires_at - clock) / 1000));
}

export function offer_time_text(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

// The port of a "host:port" address: the text after its last ":" (all of it without one).
export function bridge_port(address: string | null): string {
  if (address === null) return "";
  return address.slice(address.lastIndexOf(":") + 1);
}

export function last_seen_text(ts: number | null | undefined, clock: number, locale?: string): string {
  if (!ts) return "never";
  const s = Math.max(0, Math.round((clock - ts) / 1000));
  if (s < 60) return "just now";
  if (s < 3600) return `${Math.floor(s / 60)} min ago`;
  if (s < 86400) return `${Math.floor(s / 3600)} h ago`;
  return new Date(ts).toLocaleDateString(locale, { dateStyle: "short" });
}

export function device_hint(device: PairedPhone, clock: number): string {
  if (!device.connected) return `Last seen ${last_seen_text(device.last_seen, clock)}`;
  let hint = "Connected";
  if (device.battery) {
    hint += ` · battery ${device.battery.percent}%`;
    if (device.battery.charging) hint += ", charging";
  }
  return hint;
}
