import { motion } from "motion/react";
import { Check } from "lucide-react";
import { SlidersHorizontal, fade_transition, use_settings, DEFAULT_APPEARANCE } from "../shared/hooks";

export function SettingsApp() {
  const [settings] = use_settings();
  const appearance = settings.appearance ?? DEFAULT_APPEARANCE;
  return (
    <motion.main
      className="settings-empty"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      transition={fade_transition(appearance.animation_ms)}
    >
      <SlidersHorizontal aria-hidden="true" />
      <h1>Settings</h1>
      <p className="settings-theme">
        <Check aria-hidden="true" size={14} /> {settings.theme}
      </p>
    </motion.main>
  );
}
