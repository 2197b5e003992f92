// Theme, accent, the island's surface, motion and layout, with a live miniature of the island.
import { SectionFrame, SettingsGroup } from "../blocks";
import type { SectionProps } from "../sections";
import { ACCENT_SWATCHES, THEMES, accent_is, colour_input_value } from "./appearance_choices";
import { IslandStyleGroup } from "./IslandStyleGroup";
import { LayoutGroup } from "./LayoutGroup";
import { MotionGroup } from "./MotionGroup";
import "./appearance.css";

function ThemeGroup({ settings, save_settings_patch }: SectionProps) {
  return (
    <SettingsGroup title="Theme">
      <div className="theme-grid">
        {THEMES.map(([id, label]) => (
          <button
            key={id}
            type="button"
            className="theme-card"
            data-theme-card={id}
            aria-pressed={settings.theme === id}
            onClick={() => save_settings_patch({ theme: id })}
          >
            <span className="theme-box">
              <span className="theme-mini">
                <span className="theme-mini-dot" />
                <span className="theme-mini-bar" />
              </span>
            </span>
            <span className="theme-label">{label}</span>
          </button>
        ))}
      </div>
    </SettingsGroup>
  );
}

function AccentGroup({ settings, save_settings_patch }: SectionProps) {
  return (
    <SettingsGroup title="Accent colour">
      <div className="swatches">
        {ACCENT_SWATCHES.map((colour) => (
          <button
            key={colour}
            type="button"
            className="swatch"
            title={colour}
            aria-label={colour}
            aria-pressed={accent_is(colour, settings.accent)}
            style={{ background: colour }}
            onClick={() => save_settings_patch({ accent: colour })}
          />
        ))}
        <label className="swatch swatch-custom" title="Custom colour">
          <input
            type="color"
            aria-label="Custom colour"
            value={colour_input_value(settings.accent)}
            onChange={(e) => save_settings_patch({ accent: e.currentTarget.value.toLowerCase() })}
          />
        </label>
      </div>
    </SettingsGroup>
  );
}

export function AppearanceSection(props: SectionProps) {
  return (
    <SectionFrame title="Appearance" lead="Make the island yours.">
      <ThemeGroup {...props} />
      <AccentGroup {...props} />
      <IslandStyleGroup {...props} />
      <MotionGroup {...props} />
      <LayoutGroup {...props} />
    </SectionFrame>
  );
}
