// Quiet on a schedule: two times of day, minutes from local midnight in the settings.
import type { QuietHours } from "../../shared/types";
import { SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { minutes_to_time_text, time_text_to_minutes } from "./time_text";

export function QuietHoursGroup({ settings, save_settings_patch }: SectionProps) {
  const quiet = settings.quiet_hours;
  const save = (fields: Partial<QuietHours>) => save_settings_patch({ quiet_hours: { ...quiet, ...fields } });
  const save_time = (key: "start" | "end", text: string) => {
    const minutes = time_text_to_minutes(text);
    if (minutes !== null) save({ [key]: minutes });
  };

  return (
    <SettingsGroup title="Quiet hours">
      <SettingsRow
        label="Go quiet on a schedule"
        hint="Turns Quiet on at the start and off at the end: the island stays still, and only urgent alerts show. You can still switch it from the island's Tools tab."
      >
        <Switch on={quiet.enabled} on_change={(enabled) => save({ enabled })} />
      </SettingsRow>
      {quiet.enabled && (
        <SettingsRow label="From – to" hint={quiet.start === quiet.end ? "Pick two different times." : undefined}>
          <div className="time-range">
            <input
              type="time"
              className="text-field time-field"
              aria-label="From"
              value={minutes_to_time_text(quiet.start)}
              onChange={(e) => save_time("start", e.currentTarget.value)}
            />
            <span className="muted">to</span>
            <input
              type="time"
              className="text-field time-field"
              aria-label="To"
              value={minutes_to_time_text(quiet.end)}
              onChange={(e) => save_time("end", e.currentTarget.value)}
            />
          </div>
        </SettingsRow>
      )}
    </SettingsGroup>
  );
}
