import { motion } from "motion/react";
import { DEFAULT_APPEARANCE, format_clock, island_transition, use_now, use_settings } from "../shared/hooks";

// The idle island: the pill alone, with the clock when the settings ask for it.
export function IslandApp() {
  const [settings] = use_settings();
  const appearance = settings.appearance ?? DEFAULT_APPEARANCE;
  const now = use_now(settings.show_clock, 1000);
  return (
    <div className="island-stage">
      <motion.div
        className="island-pill"
        data-empty=""
        layout
        transition={island_transition(appearance.animation_ms, appearance.easing)}
      >
        {settings.show_clock && <span className="island-clock">{format_clock(new Date(now), settings.use_24h_clock)}</span>}
      </motion.div>
    </div>
  );
}
