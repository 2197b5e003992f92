// The running session with its countdown and End, or the form that starts a session or a break.
import { useState } from "react";
import { Coffee, Play, Square } from "lucide-react";
import { format_countdown, use_now, use_page_visible } from "../../shared/hooks";
import { invoke_logged } from "../../shared/invoke_logged";
import { distraction_text, type FocusSession } from "./focus_texts";

const LABEL_MAX = 60;

function RunningSession({ session, on_changed }: { session: FocusSession; on_changed: () => void }) {
  const shown = use_page_visible();
  const now = use_now(shown, 1000);
  const on_break = session.kind === "break";
  return (
    <div className="session-line">
      <span className="session-countdown">{format_countdown(session.ends_at, now)}</span>
      <div className="session-text">
        <div className="row-label">{on_break ? "On a break" : session.label}</div>
        <div className="row-hint">{on_break ? "Back to it soon" : distraction_text(session.distractions)}</div>
      </div>
      <button type="button" className="small-button" onClick={() => invoke_logged("stop_focus", {}, on_changed)}>
        <Square size={13} aria-hidden="true" /> End
      </button>
    </div>
  );
}

export function FocusSessionCard({
  session,
  focus_minutes,
  on_changed,
}: {
  session: FocusSession | null;
  focus_minutes: number;
  on_changed: () => void;
}) {
  // Kept while the section is shown, also while a session runs.
  const [label, set_label] = useState("");
  const start = () => invoke_logged("start_focus", { label: label === "" ? null : label }, on_changed);
  return (
    <div className="session-card">
      {session ? (
        <RunningSession session={session} on_changed={on_changed} />
      ) : (
        <div className="session-line">
          <input
            type="text"
            className="text-field grow"
            placeholder="What are you working on? (optional)"
            maxLength={LABEL_MAX}
            value={label}
            onChange={(e) => set_label(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") start();
            }}
          />
          <button type="button" className="primary-button" onClick={start}>
            <Play size={14} aria-hidden="true" /> Focus {focus_minutes} min
          </button>
          <button
            type="button"
            className="small-button"
            onClick={() => invoke_logged("start_focus", { isBreak: true }, on_changed)}
          >
            <Coffee size={13} aria-hidden="true" /> Break
          </button>
        </div>
      )}
    </div>
  );
}
