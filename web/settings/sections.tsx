// The sidebar's sections, in order. A section is a view that gets the page copy of the settings
// and save_settings_patch (About gets neither); to add one, give its entry a view here.
import type { ComponentType } from "react";
import { Code, Info, Layers, Palette, SlidersHorizontal, Smartphone, Target, type LucideIcon } from "lucide-react";
import type { Settings } from "../shared/types";
import type { SaveSettingsPatch } from "./save_flow";
import { AboutSection } from "./about/AboutSection";
import { AppearanceSection } from "./appearance/AppearanceSection";
import { DevelopersSection } from "./developers/DevelopersSection";
import { FeaturesSection } from "./features/FeaturesSection";
import { FocusSection } from "./focus/FocusSection";
import { GeneralSection } from "./general/GeneralSection";
import { PhoneSection } from "./phone/PhoneSection";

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

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: "general", label: "General", icon: SlidersHorizontal, receives_settings: true, view: GeneralSection },
  { id: "focus", label: "Focus", icon: Target, receives_settings: true, view: FocusSection },
  { id: "phone", label: "Phone", icon: Smartphone, receives_settings: true, view: PhoneSection },
  { id: "appearance", label: "Appearance", icon: Palette, receives_settings: true, view: AppearanceSection },
  { id: "features", label: "Features", icon: Layers, receives_settings: true, view: FeaturesSection },
  { id: "developer", label: "Developers", icon: Code, receives_settings: true, view: DevelopersSection },
  { id: "about", label: "About", icon: Info, receives_settings: false, view: AboutSection },
];

export function find_section(id: string): SettingsSection | undefined {
  return SETTINGS_SECTIONS.find((section) => section.id === id);
}
