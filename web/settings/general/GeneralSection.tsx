// How the island behaves: start at login, hover and peek, the shortcut, clock, weather and
// quiet hours.
import { useEffect, useState } from "react";
import { invoke } from "../../shared/bridge";
import { SectionFrame, SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { QuietHoursGroup } from "./QuietHoursGroup";
import { ShortcutGroup } from "./ShortcutGroup";
import { WeatherGroup } from "./WeatherGroup";

function LaunchAtLoginRow() {
  const [enabled, set_enabled] = useState(false);
  useEffect(() => {
    invoke<boolean>("get_autostart").then(
      (on) => set_enabled(on === true),
      () => set_enabled(false),
    );
  }, []);
  const change = (on: boolean) => {
    invoke<boolean>("set_autostart", { enabled: on }).then(
      (state) => set_enabled(state === true),
      (sentence) => console.error(`set_autostart failed: ${sentence}`),
    );
  };
  return (
    <SettingsRow label="Launch at login" hint="Start Pivra automatically when you log in.">
      <Switch on={enabled} on_change={change} />
    </SettingsRow>
  );
}

export function GeneralSection(props: SectionProps) {
  const { settings, save_settings_patch: save } = props;
  return (
    <SectionFrame title="General" lead="How Pivra behaves on your desktop.">
      <SettingsGroup>
        <LaunchAtLoginRow />
        <SettingsRow label="Expand on hover" hint="Point at the island to see all live activities. Otherwise, click it.">
          <Switch on={settings.expand_on_hover} on_change={(on) => save({ expand_on_hover: on })} />
        </SettingsRow>
        <SettingsRow label="Peek at new activities" hint="Briefly expand when something new arrives or finishes.">
          <Switch on={settings.peek_new_activities} on_change={(on) => save({ peek_new_activities: on })} />
        </SettingsRow>
        <SettingsRow label="Hide during full-screen apps" hint="Games, videos and presentations stay distraction-free.">
          <Switch on={settings.hide_in_fullscreen} on_change={(on) => save({ hide_in_fullscreen: on })} />
        </SettingsRow>
      </SettingsGroup>
      <ShortcutGroup {...props} />
      <SettingsGroup title="Clock">
        <SettingsRow label="Show clock when idle">
          <Switch on={settings.show_clock} on_change={(on) => save({ show_clock: on })} />
        </SettingsRow>
        <SettingsRow label="24-hour time">
          <Switch on={settings.use_24h_clock} on_change={(on) => save({ use_24h_clock: on })} />
        </SettingsRow>
      </SettingsGroup>
      <WeatherGroup {...props} />
      <QuietHoursGroup {...props} />
    </SectionFrame>
  );
}
