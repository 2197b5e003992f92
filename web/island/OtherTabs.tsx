// The Tools tab: the grid of tool tiles, or the panel a tile opened.
import { Mic, StickyNote } from "lucide-react";
import { useState } from "react";
import { use_now } from "../shared/hooks";
import { invoke_logged } from "../shared/invoke_logged";
import { memo_state_store, use_native_state } from "./native_state_store";
import { NotesPanel } from "./NotesPanel";
import { duration_clock_text } from "./number_texts";
import { ToolPager } from "./ToolPager";
import { ToolTile } from "./ToolTile";

type Panel = "notes" | null;

export function ToolsTab() {
  const [panel, set_panel] = useState<Panel>(null);
  const memo = use_native_state(memo_state_store);
  const now = use_now(memo.recording, 500);

  if (panel === "notes") return <NotesPanel onClose={() => set_panel(null)} />;

  const memo_label = memo.recording && memo.started_at !== null ? duration_clock_text(now - memo.started_at) : "Memo";
  const tiles = [
    <ToolTile
      key="memo"
      icon={<Mic size={17} />}
      label={memo_label}
      on={memo.recording}
      title={
        memo.recording
          ? "Recording a voice memo. Click to stop and save it to the shelf."
          : "Record a voice memo from your microphone (up to 10 minutes); it lands on the shelf"
      }
      onClick={() => invoke_logged("memo_toggle")}
    />,
    <ToolTile
      key="notes"
      icon={<StickyNote size={17} />}
      label="Notes"
      title="Quick notes; pin one to see it on the island"
      onClick={() => set_panel("notes")}
    />,
  ];
  return (
    <div className="tools">
      <ToolPager tiles={tiles} />
    </div>
  );
}
