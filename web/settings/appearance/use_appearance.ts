import type { AppearanceSettings } from "../../shared/types";
import type { SectionProps } from "../sections";
import { current_appearance } from "./appearance_choices";

// The current appearance and a setter that saves it whole with the given fields replaced.
export function use_appearance({ settings, save_settings_patch }: SectionProps) {
  const appearance = current_appearance(settings);
  const set = (fields: Partial<AppearanceSettings>) => save_settings_patch({ appearance: { ...appearance, ...fields } });
  return [appearance, set] as const;
}
