// The sidebar's sections, in order. A section is a view that gets the page copy of the settings
// and save_settings_patch (About gets neither); to add one, give its entry a view here.
import type { ComponentType } from "react";
import { Code, Info, Layers, Palette, SlidersHorizontal, Smartphone, Target, type LucideIcon } from "lucide-react";
import type { Settings } from "../shared/types";
import { SectionFrame } from "./blocks";
import type { SaveSettingsPatch } from "./save_flow";
import { AppearanceSection } from "./appearance/AppearanceSection";
import { FeaturesSection } from "./features/FeaturesSection";
import { GeneralSection } from "./general/GeneralSection";

export type SettingsPage = "general" | "focus" | "phone" | "appearance" | "features" | "developer" | "about";

export interface SectionProps {
  settings: Settings;
  save_settings_patch: SaveSettingsPatch;
}

interface SectionEntry {
  id: SettingsPage;
  label: string;
  icon: LucideIcon;
}

export type SettingsSection =
  | (SectionEntry & { receives_settings: true; view: ComponentType<SectionProps> })
  | (SectionEntry & { receives_settings: false; view: ComponentType });

function titled(title: string): ComponentType {
  return function UnbuiltSection() {
    return <SectionFrame title={title} />;
  };
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: "general", label: "General", icon: SlidersHorizontal, receives_settings: true, view: GeneralSection },
  { id: "focus", label: "Focus", icon: Target, receives_settings: false, view: titled("Focus") },
  { id: "phone", label: "Phone", icon: Smartphone, receives_settings: false, view: titled("Phone") },
  { id: "appearance", label: "Appearance", icon: Palette, receives_settings: true, view: AppearanceSection },
  { id: "features", label: "Features", icon: Layers, receives_settings: true, view: FeaturesSection },
  { id: "developer", label: "Developers", icon: Code, receives_settings: false, view: titled("Developers") },
  { id: "about", label: "About", icon: Info, receives_settings: false, view: titled("About") },
];

export function find_section(id: string): SettingsSection | undefined {
  return SETTINGS_SECTIONS.find((section) => section.id === id);
}
