import { Mic } from "lucide-react";
import { use_ticking_now } from "../shared/hooks";
import { elapsed_seconds } from "../shared/ticks";
import { invoke_logged } from "../shared/invoke_logged";
import type { Activity } from "./island_types";
import { meter_segment_colour } from "./card_rules";
import { memo_state_store, use_native_state } from "./native_state_store";
import { duration_clock_text, lit_segments } from "./number_texts";

const SEGMENTS = 14;

export function MemoCard({ activity }: { activity: Activity }) {
  const status = use_native_state(memo_state_store);
  const known_start = status.started_at ?? activity.started_at;
  const now = use_ticking_now(typeof known_start === "number" ? elapsed_seconds(known_start) : null);
  const start = known_start ?? now;
  const lit = status.recording ? lit_segments(status.level, SEGMENTS) : 0;
  return (
    <div className="card memo-card state-error tpl-status">
      <span className="memo-mic">
        <Mic size={18} aria-hidden="true" />
      </span>
      <div className="card-body">
        <div className="card-head">
          <span className="card-title">{activity.title}</span>
          <span className="trailing trailing-text">
            {duration_clock_text(now - start)}
            <span className="faint"> / {duration_clock_text(status.max_ms)}</span>
          </span>
        </div>
        <div className="meter" role="meter" aria-label="Microphone level" aria-valuemin={0} aria-valuemax={1} aria-valuenow={status.level}>
          {Array.from({ length: SEGMENTS }, (_, i) => (
            <i key={i} className={i < lit ? `on seg-${meter_segment_colour(i, SEGMENTS)}` : undefined} />
          ))}
        </div>
        <div className="card-actions">
          <button type="button" className="btn primary" onClick={() => invoke_logged("memo_stop")}>
            <span className="stop-square" aria-hidden="true" /> Stop
          </button>
        </div>
      </div>
    </div>
  );
}
