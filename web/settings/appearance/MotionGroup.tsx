// How the island moves: speed, easing, growth under the pointer and its delays.
import { SegmentedControl, SettingsGroup, SettingsRow, Slider } from "../blocks";
import type { SectionProps } from "../sections";
import { use_appearance } from "./use_appearance";
import { SPEED_SUM, hover_grow_hint, speed_hint } from "./appearance_choices";

const EASINGS = [
  ["spring", "Spring"],
  ["smooth", "Smooth"],
  ["snappy", "Snappy"],
] as const;

export function MotionGroup(props: SectionProps) {
  const [a, set] = use_appearance(props);
  return (
    <SettingsGroup title="Motion">
      <SettingsRow label="Animation speed" hint={speed_hint(a.animation_ms)}>
        <Slider
          label="Animation speed"
          min={150}
          max={600}
          step={10}
          value={SPEED_SUM - a.animation_ms}
          on_change={(speed) => set({ animation_ms: SPEED_SUM - speed })}
        />
      </SettingsRow>
      <SettingsRow label="Easing" hint="With animations turned off in the desktop's settings, the island fades instead.">
        <SegmentedControl value={a.easing} options={EASINGS} on_change={(easing) => set({ easing })} />
      </SettingsRow>
      <SettingsRow label="Grow on hover" hint={hover_grow_hint(a.hover_grow)}>
        <Slider label="Grow on hover" min={0} max={20} value={a.hover_grow} on_change={(hover_grow) => set({ hover_grow })} />
      </SettingsRow>
      <SettingsRow label="Hover delay" hint={`${a.hover_delay_ms} ms pointing at the island before it opens.`}>
        <Slider
          label="Hover delay"
          min={0}
          max={1000}
          step={10}
          value={a.hover_delay_ms}
          on_change={(hover_delay_ms) => set({ hover_delay_ms })}
        />
      </SettingsRow>
      <SettingsRow label="Stay open" hint={`${a.collapse_grace_ms} ms after the pointer leaves, before it closes.`}>
        <Slider
          label="Stay open"
          min={0}
          max={2000}
          step={20}
          value={a.collapse_grace_ms}
          on_change={(collapse_grace_ms) => set({ collapse_grace_ms })}
        />
      </SettingsRow>
    </SettingsGroup>
  );
}
