// Where and how large the island sits: size, idle look, distance from the top, monitor and the
// reserved strip.
import { useEffect, useState } from "react";
import { invoke } from "../../shared/bridge";
import { SegmentedControl, SettingsGroup, SettingsRow, Slider, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { use_appearance } from "./use_appearance";
import {
  display_choice,
  display_options,
  display_value,
  monitor_entries,
  type MonitorEntry,
} from "./appearance_choices";

const SIZES = [
  ["small", "Small"],
  ["medium", "Medium"],
  ["large", "Large"],
] as const;

const IDLE_STYLES = [
  ["pill", "Pill"],
  ["minimal", "Line"],
  ["hidden", "Hidden"],
] as const;

// Read each time the section is shown, so a monitor plugged in since is offered.
function use_monitors(): MonitorEntry[] {
  const [monitors, set_monitors] = useState<MonitorEntry[]>([]);
  useEffect(() => {
    invoke<unknown>("describe_monitors").then(
      (reply) => set_monitors(monitor_entries(reply)),
      () => set_monitors([]),
    );
  }, []);
  return monitors;
}

export function LayoutGroup(props: SectionProps) {
  const { settings, save_settings_patch } = props;
  const [a, set] = use_appearance(props);
  const monitors = use_monitors();
  const notch = a.shape === "notch";
  return (
    <SettingsGroup title="Layout">
      <SettingsRow label="Size">
        <SegmentedControl value={settings.size} options={SIZES} on_change={(size) => save_settings_patch({ size })} />
      </SettingsRow>
      <SettingsRow label="When idle" hint="What the island looks like when nothing is happening.">
        <SegmentedControl
          value={settings.idle_style}
          options={IDLE_STYLES}
          on_change={(idle_style) => save_settings_patch({ idle_style })}
        />
      </SettingsRow>
      <SettingsRow label="Distance from top" hint={notch ? "The notch sits right on the top edge." : `${settings.top_offset} px`}>
        <Slider
          label="Distance from top"
          min={0}
          max={40}
          value={settings.top_offset}
          disabled={notch}
          on_change={(top_offset) => save_settings_patch({ top_offset })}
        />
      </SettingsRow>
      <SettingsRow
        label="Display"
        hint={
          a.follow_cursor
            ? "The island moves to whichever monitor the mouse is on, once it has been there a moment."
            : "Which monitor shows the island."
        }
      >
        <select
          className="select"
          aria-label="Display"
          value={display_value(settings, monitors)}
          onChange={(e) => save_settings_patch(display_choice(e.currentTarget.value, settings))}
        >
          {display_options(monitors).map(({ value, label }, i) => (
            <option key={i} value={value}>
              {label}
            </option>
          ))}
        </select>
      </SettingsRow>
      <SettingsRow
        label="Reserve space"
        hint="Maximised windows start below the island instead of under it, the way they do with a taskbar at the top. The space is given back when you switch this off, quit Pivra, or a full-screen app is in front."
      >
        <Switch on={a.reserve_space} on_change={(reserve_space) => set({ reserve_space })} />
      </SettingsRow>
    </SettingsGroup>
  );
}
