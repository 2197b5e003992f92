// A thin usage bar: accent below 70 %, the warning colour from 70, the error colour from 90.
import { usage_bar } from "./tool_panel_rules";

export function UsageBar({ value }: { value: number }) {
  const bar = usage_bar(value);
  return (
    <div className="sys-bar">
      <div className={`sys-fill${bar.level}`} style={{ width: `${bar.width}%` }} />
    </div>
  );
}
