// The island's surface: shape, glass, grain, glow and shadow, under a live preview.
import { SegmentedControl, SettingsGroup, SettingsRow, Slider, Switch } from "../blocks";
import type { SectionProps } from "../sections";
import { use_appearance } from "./use_appearance";
import { glass_row, glow_hint, shadow_hint } from "./appearance_choices";
import { IslandPreview } from "./IslandPreview";

const SHAPES = [
  ["pill", "Pill"],
  ["notch", "Notch"],
] as const;

const GRAINS = [
  ["off", "Off"],
  ["fine", "Fine"],
  ["coarse", "Coarse"],
] as const;

export function IslandStyleGroup(props: SectionProps) {
  const [a, set] = use_appearance(props);
  const notch = a.shape === "notch";
  const glass = glass_row(a, String(props.settings.theme));
  return (
    <SettingsGroup title="Island style">
      <IslandPreview settings={props.settings} />
      <SettingsRow
        label="Shape"
        hint={notch ? "Flat against the top of the screen, rounded at the bottom." : "Rounded all round, just below the top of the screen."}
      >
        <SegmentedControl value={a.shape} options={SHAPES} on_change={(shape) => set({ shape })} />
      </SettingsRow>
      {notch && (
        <SettingsRow
          label="Black notch"
          hint="Pure black while it's closed, so it blends into a dark top edge. Your theme comes back when it opens."
        >
          <Switch on={a.black_notch} on_change={(black_notch) => set({ black_notch })} />
        </SettingsRow>
      )}
      <SettingsRow label="Glass" hint={glass.hint}>
        {a.glass_opacity !== null && a.glass_opacity !== undefined && (
          <button type="button" className="small-button" title="Back to the theme's own" onClick={() => set({ glass_opacity: null })}>
            Reset
          </button>
        )}
        <Slider label="Glass" min={30} max={100} value={glass.value} on_change={(glass_opacity) => set({ glass_opacity })} />
      </SettingsRow>
      <SettingsRow label="Grain" hint="A fine film-grain texture over the background.">
        <SegmentedControl value={a.grain} options={GRAINS} on_change={(grain) => set({ grain })} />
      </SettingsRow>
      {a.grain !== "off" && (
        <SettingsRow label="Grain strength" hint={`${a.grain_strength}%`}>
          <Slider
            label="Grain strength"
            min={0}
            max={100}
            value={a.grain_strength}
            on_change={(grain_strength) => set({ grain_strength })}
          />
        </SettingsRow>
      )}
      <SettingsRow label="Glow" hint={glow_hint(a.glow)}>
        <Slider label="Glow" min={0} max={100} value={a.glow} on_change={(glow) => set({ glow })} />
      </SettingsRow>
      <SettingsRow label="Shadow" hint={shadow_hint(a.shadow)}>
        <Slider label="Shadow" min={0} max={200} step={5} value={a.shadow} on_change={(shadow) => set({ shadow })} />
      </SettingsRow>
    </SettingsGroup>
  );
}
