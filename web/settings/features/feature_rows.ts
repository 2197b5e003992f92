import type { Features } from "../../shared/types";

export interface FeatureRow {
  key: keyof Features;
  label: string;
  hint: string;
}

export const FEATURE_ROWS: readonly FeatureRow[] = [
  { key: "media", label: "Now playing", hint: "Track, artwork and controls for Spotify, browsers and other players." },
  { key: "volume", label: "Volume", hint: "A level meter when you change the volume, with a slider." },
  { key: "battery", label: "Battery", hint: "Charging and low-battery alerts, plus the level on the idle island." },
  { key: "microphone", label: "Microphone & meetings", hint: "Shows which apps are using your mic, with one-click mute." },
  { key: "downloads", label: "Downloads", hint: "Follows browser downloads and offers Open / Show in folder." },
  {
    key: "clipboard",
    label: "Clipboard history",
    hint: "Keeps the last 50 pieces of text you copy, on this computer only, so you can copy them again from the island. Passwords from password managers are never kept. Switching it off deletes the history.",
  },
  {
    key: "shelf",
    label: "File shelf",
    hint: "Drop files or folders on the island to keep them handy, then copy, open or show them later.",
  },
  {
    key: "meetings",
    label: "Next meeting",
    hint: "A reminder a few minutes before each meeting in your calendar, with a Join button for Teams, Google Meet, Zoom and Webex. Add your calendar below.",
  },
  {
    key: "bluetooth",
    label: "Bluetooth devices",
    hint: "Earbuds, keyboards, mice and controllers show with their battery when they connect, and warn you when it runs low. Phones and PCs stay quiet.",
  },
  { key: "camera", label: "Camera in use", hint: "Shows which apps are using your camera, for as long as they use it." },
  {
    key: "keyboard",
    label: "Caps Lock and keyboard language",
    hint: "A short card when Caps Lock or Num Lock changes, or when you switch keyboard language.",
  },
  {
    key: "lyrics",
    label: "Synced lyrics",
    hint: "The line being sung, under Now playing. Pivra looks up the song's title and artist on LRCLIB, a free lyrics service, so this is off until you switch it on.",
  },
  {
    key: "system_pill",
    label: "System monitor on the island",
    hint: "CPU and memory use on the idle island, updated once a second while it shows. The full view (with GPU, network and disk) is in Tools → System.",
  },
];
