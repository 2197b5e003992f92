import { useEffect, useState } from "react";
import { clamp_unit, percent_text } from "../shared/format";
import { LeadingIcon, ProgressBar } from "./card_parts";
import { invoke_logged } from "../shared/invoke_logged";
import type { Activity } from "./island_types";

export function LevelCard({ activity }: { activity: Activity }) {
  const volume = activity.id === "pivra.volume";
  return (
    <div className={`card level-card state-${activity.state} tpl-level`}>
      <LeadingIcon activity={activity} size={30} />
      <div className="card-body">
        {volume ? (
          <VolumeSlider activity={activity} />
        ) : (
          <>
            <div className="card-head">
              <span className="card-title">{activity.title}</span>
              <span className="trailing trailing-text">{activity.subtitle ?? ""}</span>
            </div>
            <ProgressBar value={activity.progress} />
          </>
        )}
      </div>
    </div>
  );
}

// The slider keeps its own value while it is pressed, so a volume card update from the native
// side cannot throw the knob back under the user's pointer.
function VolumeSlider({ activity }: { activity: Activity }) {
  const [value, set_value] = useState(() => clamp_unit(activity.progress));
  const [pressed, set_pressed] = useState(false);
  useEffect(() => {
    if (!pressed) set_value(clamp_unit(activity.progress));
    // A release alone must not pull the slider back to a stale native value.
  }, [activity.progress]);
  const release = () => set_pressed(false);
  return (
    <>
      <div className="card-head">
        <span className="card-title">{activity.title}</span>
        <span className="trailing trailing-text">{percent_text(value)}</span>
      </div>
      <input
        className="slider"
        type="range"
        min={0}
        max={1}
        step={0.01}
        value={value}
        aria-label={activity.title}
        style={{ ["--fill" as string]: `${value * 100}%` }}
        onPointerDown={() => set_pressed(true)}
        onPointerUp={release}
        onPointerCancel={release}
        onChange={(e) => {
          const level = Number(e.currentTarget.value);
          set_value(level);
          invoke_logged("set_system_volume", { level });
        }}
      />
    </>
  );
}
