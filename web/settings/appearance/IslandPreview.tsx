// A miniature island over a sample desktop that opens and closes under the pointer with the
// chosen look and motion, timed as the island itself would be.
import { useEffect, useState } from "react";
import { AnimatePresence, MotionConfig, motion } from "motion/react";
import { Check } from "lucide-react";
import { size_scale } from "../../shared/defaults";
import { black_notch_active, corner_radii, fade_transition, hover_delay, hover_grow_padding, island_transition } from "../../shared/motion_presets";
import type { Settings } from "../../shared/types";
import { current_appearance } from "./appearance_choices";

function SuccessDot() {
  return (
    <span className="preview-dot preview-dot-success">
      <Check size="1em" strokeWidth={3} aria-hidden="true" />
    </span>
  );
}

function ClosedContent() {
  return (
    <div className="preview-closed">
      <SuccessDot />
      <span>Build passed</span>
    </div>
  );
}

function OpenContent() {
  return (
    <div className="preview-open">
      <div className="preview-tile">
        <SuccessDot />
        <span className="preview-tile-title">Build passed</span>
        <span className="preview-muted">now</span>
      </div>
      <div className="preview-tile">
        <span className="preview-dot preview-dot-accent" />
        <span className="preview-tile-title">Uploading photos</span>
        <span className="preview-progress">
          <span className="preview-progress-fill" />
        </span>
      </div>
    </div>
  );
}

export function IslandPreview({ settings }: { settings: Settings }) {
  const a = current_appearance(settings);
  const [hovered, set_hovered] = useState(false);
  const [open, set_open] = useState(false);

  // Each change of the pointer restarts the wait; leaving the section cancels it.
  useEffect(() => {
    const timer = setTimeout(() => set_open(hovered), hover_delay(a, hovered));
    return () => clearTimeout(timer);
    // The delays in force are those at the moment the pointer came or went.
  }, [hovered]);

  const u = size_scale(settings.size);
  const radii = corner_radii(a.shape, (open ? 20 : 16) * u);
  const transition = island_transition(a.animation_ms, a.easing);
  const fade = fade_transition(a.animation_ms);
  const grow = hovered && !open ? hover_grow_padding(a.hover_grow) : null;

  return (
    <MotionConfig reducedMotion="user">
      <div className="preview-box" role="group" aria-label="Preview of the island">
        <div className="preview-desktop" aria-hidden="true">
          <div className="preview-window">
            <span className="preview-line" />
            <span className="preview-line preview-line-short" />
            <span className="preview-line preview-line-blue" />
          </div>
        </div>
        <div className="preview-stage" data-state={open ? "open" : "closed"}>
          <motion.div
            layout
            className="preview-island"
            data-black-notch={black_notch_active(a, open) || undefined}
            transition={transition}
            style={{ fontSize: `${11 * u}px`, padding: grow ?? undefined }}
            initial={false}
            animate={{
              borderTopLeftRadius: radii.top_left,
              borderTopRightRadius: radii.top_right,
              borderBottomLeftRadius: radii.bottom_left,
              borderBottomRightRadius: radii.bottom_right,
            }}
            onPointerEnter={() => set_hovered(true)}
            onPointerLeave={() => set_hovered(false)}
          >
            <span className="preview-layer preview-aurora" />
            <span className="preview-layer preview-sheen" />
            <span className="preview-layer preview-ring" />
            <span className="preview-layer preview-grain" />
            <AnimatePresence initial={false} mode="popLayout">
              <motion.div
                key={open ? "open" : "closed"}
                className="preview-content"
                initial={{ opacity: 0, scale: 0.96 }}
                animate={{ opacity: 1, scale: 1 }}
                exit={{ opacity: 0, scale: 0.98 }}
                transition={fade}
              >
                {open ? <OpenContent /> : <ClosedContent />}
              </motion.div>
            </AnimatePresence>
          </motion.div>
        </div>
        <span className="preview-try">Point at the island to try it.</span>
      </div>
    </MotionConfig>
  );
}
