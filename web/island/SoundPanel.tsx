// The sound mixer: screen brightness and the volume of the first six apps that play, polled
// every 1.5 s. The control under the pointer keeps its value when a poll answers mid-drag.
import { ArrowLeft, Sun, Volume2, VolumeX } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { invoke } from "../shared/bridge";
import { invoke_logged } from "../shared/invoke_logged";
import type { MixerSnapshot } from "./island_types";
import { merge_mixer_reply, type DraggedControl } from "./tool_panel_rules";

const POLL_MS = 1500;
const SHOWN_APPS = 6;

interface SliderProps {
  value: number;
  max: number;
  step: number;
  fill: number;
  label: string;
  onChange: (value: number) => void;
  onHold: (held: boolean) => void;
}

function Slider({ value, max, step, fill, label, onChange, onHold }: SliderProps) {
  return (
    <input
      type="range"
      className="slider"
      aria-label={label}
      min={0}
      max={max}
      step={step}
      value={value}
      style={{ "--fill": `${fill}%` } as React.CSSProperties}
      onPointerDown={() => onHold(true)}
      onPointerUp={() => onHold(false)}
      onChange={(e) => onChange(Number(e.currentTarget.value))}
    />
  );
}

export function SoundPanel({ onClose }: { onClose: () => void }) {
  const [snapshot, set_snapshot] = useState<MixerSnapshot | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const dragged = useRef<DraggedControl>(null);

  useEffect(() => {
    let live = true;
    const poll = () =>
      invoke<MixerSnapshot>("mixer_list").then(
        (reply) => {
          if (live) set_snapshot((current) => merge_mixer_reply(current, reply, dragged.current));
        },
        (sentence: string) => {
          if (live) set_error(sentence);
        },
      );
    poll();
    const timer = setInterval(poll, POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  const hold = (control: string) => (held: boolean) => {
    dragged.current = held ? control : null;
  };
  const set_app = (id: string, change: { volume?: number; muted?: boolean }) =>
    set_snapshot((current) =>
      current ? { ...current, apps: current.apps.map((app) => (app.id === id ? { ...app, ...change } : app)) } : current,
    );

  return (
    <div className="sound-panel">
      <div className="timer-head">
        <button type="button" className="icon-btn small" title="Back" onClick={onClose}>
          <ArrowLeft size={14} />
        </button>
        <span className="quick-title">Sound</span>
      </div>
      {error !== null && <div className="empty-sub">{error}</div>}
      {snapshot && snapshot.apps.length === 0 && <div className="empty-sub">No apps are playing sound.</div>}
      {snapshot && snapshot.brightness !== null && (
        <div className="mixer-row brightness">
          <Sun size={14} />
          <span className="mixer-name">Brightness</span>
          <Slider
            value={snapshot.brightness}
            max={100}
            step={1}
            fill={snapshot.brightness}
            label="Brightness"
            onHold={hold("brightness")}
            onChange={(percent) => {
              set_snapshot((current) => (current ? { ...current, brightness: percent } : current));
              invoke_logged("set_brightness", { percent });
            }}
          />
        </div>
      )}
      {snapshot?.apps.slice(0, SHOWN_APPS).map((app) => (
        <div key={app.id} className={`mixer-row${app.active ? " active" : ""}`}>
          <button
            type="button"
            className={`icon-btn small mixer-icon${app.muted ? " on" : ""}`}
            title={app.muted ? "Unmute" : "Mute"}
            onClick={() => {
              set_app(app.id, { muted: !app.muted });
              invoke_logged("mixer_set_muted", { id: app.id, muted: !app.muted });
            }}
          >
            {app.muted ? <VolumeX size={14} /> : <Volume2 size={14} />}
          </button>
          <span className="mixer-name" title={app.name}>
            {app.name}
          </span>
          <Slider
            value={app.volume}
            max={1}
            step={0.01}
            fill={Math.round(app.volume * 100)}
            label={app.name}
            onHold={hold(app.id)}
            onChange={(volume) => {
              set_app(app.id, { volume });
              invoke_logged("mixer_set_volume", { id: app.id, volume });
            }}
          />
        </div>
      ))}
    </div>
  );
}
