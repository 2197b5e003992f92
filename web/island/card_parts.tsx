// Small parts shared by the compact view, the cards and the tour: icons, trailing element, bars.
import { Bell, Check, X } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { clamp_unit, percent_text } from "../shared/format";
import { use_ticking_now } from "../shared/hooks";
import { BUILTIN_ICONS, BUILTIN_ICON_NAMES, STATE_ICONS } from "./builtin_icons";
import { icon_drawing, text_icon_font, trailing_info, trailing_tick_plan } from "./card_rules";
import type { Activity, ActivityState } from "./island_types";

const TINTED_STATES = new Set<ActivityState>(["success", "warning", "error", "info"]);

export function ActivityIcon({ icon, state, size }: { icon?: string; state: ActivityState; size: number }) {
  const drawing = icon_drawing(icon, state, BUILTIN_ICON_NAMES);
  const inner = Math.round(0.62 * size);
  switch (drawing.kind) {
    case "image":
      return <img className="icon-image" src={drawing.src} width={size} height={size} alt="" draggable={false} />;
    case "builtin": {
      const Icon = BUILTIN_ICONS[drawing.name];
      return <Icon size={inner} strokeWidth={2.2} aria-hidden="true" />;
    }
    case "text":
      return <TextIcon text={drawing.text} size={size} />;
    case "state": {
      const Icon = STATE_ICONS[drawing.state] ?? STATE_ICONS.active;
      return <Icon size={inner} strokeWidth={2.2} aria-hidden="true" />;
    }
  }
}

// A text icon at the size that fits its circle.
function TextIcon({ text, size }: { text: string; size: number }) {
  const span = useRef<HTMLSpanElement>(null);
  const [font, set_font] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = span.current!;
    const fit = () => {
      // Measured at the full size, and left as React drew it.
      const drawn = el.style.fontSize;
      el.style.fontSize = `${text_icon_font(size, 0)}px`;
      // The layout width: a transform (the cross-fade's scale) must not change the size chosen.
      const next = text_icon_font(size, el.offsetWidth);
      el.style.fontSize = drawn;
      set_font(next);
    };
    fit();
    // A font that arrives later draws the text at another width.
    let live = true;
    void document.fonts?.ready.then(() => live && fit());
    return () => {
      live = false;
    };
  }, [text, size]);
  return (
    <span ref={span} className="icon-text" style={{ fontSize: font ?? text_icon_font(size, 0) }}>
      {text}
    </span>
  );
}

export function LeadingIcon({ activity, size }: { activity: Activity; size: number }) {
  const artwork = activity.template === "media" ? activity.media?.artwork : undefined;
  if (artwork) {
    return <img className="lead-art" src={artwork} width={size} height={size} alt="" draggable={false} />;
  }
  const tint = TINTED_STATES.has(activity.state) ? ` lead-${activity.state}` : "";
  return (
    <span className={`lead${tint}`} style={{ width: size, height: size }}>
      <ActivityIcon icon={activity.icon} state={activity.state} size={size} />
    </span>
  );
}

export function Equaliser({ playing }: { playing: boolean }) {
  return (
    <span className={`equaliser${playing ? " playing" : ""}`} aria-hidden="true">
      <i />
      <i />
      <i />
      <i />
    </span>
  );
}

export function ProgressRing({ value, size = 18 }: { value: number | null; size?: number }) {
  const r = (size - 4) / 2;
  const c = 2 * Math.PI * r;
  const known = value !== null;
  return (
    <svg className={`ring${known ? "" : " ring-spin"}`} width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
      <circle className="ring-track" cx={size / 2} cy={size / 2} r={r} strokeWidth={2.6} fill="none" />
      <circle
        className="ring-arc"
        cx={size / 2}
        cy={size / 2}
        r={r}
        strokeWidth={2.6}
        fill="none"
        strokeLinecap="round"
        strokeDasharray={known ? c : `${c * 0.3} ${c}`}
        strokeDashoffset={known ? c * (1 - clamp_unit(value)) : 0}
        transform={`rotate(-90 ${size / 2} ${size / 2})`}
      />
    </svg>
  );
}

export function ProgressBar({ value, extra }: { value: number | null | undefined; extra?: string }) {
  const known = typeof value === "number" && Number.isFinite(value);
  return (
    <div className={`bar${extra ? ` ${extra}` : ""}${known ? "" : " bar-busy"}`}>
      <div className="bar-fill" style={known ? { width: percent_text(value) } : undefined} />
    </div>
  );
}

// Renders again only when its own text changes (a countdown or elapsed time), not with the island.
export function TrailingInfo({ activity, compact }: { activity: Activity; compact: boolean }) {
  const now = use_ticking_now(trailing_tick_plan(activity));
  const t = trailing_info(activity, now, compact);
  switch (t.kind) {
    case "equaliser":
      return <Equaliser playing={t.playing} />;
    case "text":
      return <span className="trailing trailing-text">{t.text}</span>;
    case "ring":
      return (
        <span className="trailing">
          <ProgressRing value={t.value} />
        </span>
      );
    case "check":
      return (
        <span className="trailing tone-success">
          <Check size={16} strokeWidth={2.6} aria-hidden="true" />
        </span>
      );
    case "cross":
      return (
        <span className="trailing tone-error">
          <X size={16} strokeWidth={2.6} aria-hidden="true" />
        </span>
      );
    case "bell":
      return (
        <span className={`trailing tone-${t.state === "active" || t.state === "info" ? "accent" : t.state}`}>
          <Bell size={15} strokeWidth={2.4} aria-hidden="true" />
        </span>
      );
    case "none":
      return null;
  }
}
