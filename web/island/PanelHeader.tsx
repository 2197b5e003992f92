// The header row of a tool panel: a round back button, the title, and what the panel puts on the right.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";

export function PanelHeader({ title, onClose, children }: { title: string; onClose: () => void; children?: ReactNode }) {
  return (
    <div className="timer-head quick-head">
      <button type="button" className="icon-btn small" title="Back" onClick={onClose}>
        <ArrowLeft size={14} />
      </button>
      <span className="quick-title">{title}</span>
      {children}
    </div>
  );
}
