// A round tool button of the Tools tab: it switches a tool or opens its panel.
import type { ReactNode } from "react";

interface Props {
  icon: ReactNode;
  label: string;
  on?: boolean;
  title: string;
  onClick: () => void;
}

export function ToolTile({ icon, label, on = false, title, onClick }: Props) {
  return (
    <button type="button" className={`tool${on ? " on" : ""}`} title={title} aria-pressed={on} onClick={onClick}>
      <span className="tool-icon">{icon}</span>
      <span className="tool-label">{label}</span>
    </button>
  );
}
