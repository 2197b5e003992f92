// The timer starter: a chip per preset and the stopwatch; a press starts it and closes the panel.
import { ArrowLeft, Timer } from "lucide-react";
import { invoke_logged } from "../shared/invoke_logged";
import { preset_label, TIMER_PRESETS } from "./tool_panel_rules";

export function TimerPanel({ onClose }: { onClose: () => void }) {
  const start = (command: string, args: Record<string, unknown> = {}) => {
    invoke_logged(command, args);
    onClose();
  };
  return (
    <div className="timer-panel">
      <div className="timer-head">
        <button type="button" className="icon-btn small" title="Back" onClick={onClose}>
          <ArrowLeft size={14} />
        </button>
        <span className="quick-title">Start a timer</span>
      </div>
      <div className="timer-grid">
        {TIMER_PRESETS.map((minutes) => (
          <button key={minutes} type="button" className="timer-chip" onClick={() => start("start_timer", { minutes })}>
            {preset_label(minutes)}
          </button>
        ))}
      </div>
      <button type="button" className="timer-chip wide" onClick={() => start("start_stopwatch")}>
        <Timer size={14} className="accent-icon" /> Stopwatch
      </button>
    </div>
  );
}
