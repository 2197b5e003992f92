// The built-in features, the calendar feeds of the meeting reminders, and two settings of the
// island's Tools tab.
import { useEffect } from "react";
import { PathText, SectionFrame, SegmentedControl, SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { use_native_value } from "../use_native_value";
import { CalendarGroup } from "./CalendarGroup";
import { FEATURE_ROWS } from "./feature_rows";

const MEMO_CHOICES = [
  [1, "1 min"],
  [3, "3 min"],
  [5, "5 min"],
  [10, "10 min"],
] as const;

export function FeaturesSection(props: SectionProps) {
  const { settings, save_settings_patch: save } = props;
  const { features, memo, calc } = settings;
  // The application names its own folder: it lies in the data folder, wherever that is.
  const memo_folder = use_native_value<string | null>("memo_folder", null);
  const { ask: ask_memo_folder } = memo_folder;
  useEffect(ask_memo_folder, [ask_memo_folder]);
  return (
    <SectionFrame title="Features" lead="Built-in activities. Each one uses the same engine as third-party apps.">
      <SettingsGroup>
        {FEATURE_ROWS.map(({ key, label, hint }) => (
          <SettingsRow key={key} label={label} hint={hint}>
            <Switch on={features[key]} on_change={(on) => save({ features: { ...features, [key]: on } })} />
          </SettingsRow>
        ))}
      </SettingsGroup>
      {features.meetings && <CalendarGroup {...props} />}
      <SettingsGroup title="Tools tab">
        <SettingsRow
          label="Voice memo length"
          hint={
            <>
              A memo stops by itself after this long. The newest {memo.keep} are kept in{" "}
              {memo_folder.value === null ? "the memos folder" : <PathText path={memo_folder.value} />}.
            </>
          }
        >
          <SegmentedControl
            value={memo.max_minutes}
            options={MEMO_CHOICES}
            on_change={(max_minutes) => save({ memo: { ...memo, max_minutes } })}
          />
        </SettingsRow>
        <SettingsRow
          label="Currency in the calculator"
          hint="“100 usd to inr”. Uses the European Central Bank's daily rates from Frankfurter (free, no account), fetched only when you type a currency, at most twice a day."
        >
          <Switch on={calc.currency} on_change={(currency) => save({ calc: { ...calc, currency } })} />
        </SettingsRow>
      </SettingsGroup>
    </SectionFrame>
  );
}
