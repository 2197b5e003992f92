// The Tools tab: the grid of tool tiles and the connected devices, or the panel a tile opened.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../shared/bridge";
import { use_now } from "../shared/hooks";
import { invoke_logged } from "../shared/invoke_logged";
import type { PhoneLive } from "../shared/types";
import { CalculatorPanel } from "./CalculatorPanel";
import { DeviceList } from "./DeviceList";
import type { BluetoothDevice, ToolsStatus } from "./island_types";
import { MirrorPanel } from "./MirrorPanel";
import { drawing_state_store, memo_state_store, quick_tools_state, use_native_state } from "./native_state_store";
import { NotesPanel } from "./NotesPanel";
import { QrPanel } from "./QrPanel";
import { SoundPanel } from "./SoundPanel";
import { SystemPanel } from "./SystemPanel";
import { TimerPanel } from "./TimerPanel";
import { ToolPager } from "./ToolPager";
import { ToolTile } from "./ToolTile";
import { tool_tiles, type SendFeedback, type TilePress, type ToolPanel } from "./tool_tiles";

const FEEDBACK_MS = 1600;

interface Props {
  tools: ToolsStatus;
  devices: BluetoothDevice[];
  shelfOn: boolean;
  phone: PhoneLive;
}

// "Sent" or "Nothing" on the To phone tile, back to "To phone" 1600 ms after the last one.
function use_send_feedback(): [SendFeedback, (feedback: SendFeedback) => void] {
  const [feedback, set_feedback] = useState<SendFeedback>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = (next: SendFeedback) => {
    set_feedback(next);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => set_feedback(null), FEEDBACK_MS);
  };
  return [feedback, show];
}

export function ToolsTab({ tools, devices, shelfOn, phone }: Props) {
  const [panel, set_panel] = useState<ToolPanel | null>(null);
  const [feedback, show_feedback] = use_send_feedback();
  const memo = use_native_state(memo_state_store);
  const drawing = use_native_state(drawing_state_store);
  const quick = use_native_state(quick_tools_state);
  const now = use_now(memo.recording, 500);

  const close = () => set_panel(null);
  switch (panel) {
    case "notes":
      return <NotesPanel onClose={close} />;
    case "timer":
      return <TimerPanel onClose={close} />;
    case "sound":
      return <SoundPanel onClose={close} />;
    case "system":
      return <SystemPanel onClose={close} />;
    case "qr":
      return <QrPanel onClose={close} />;
    case "mirror":
      return <MirrorPanel onClose={close} />;
    case "calc":
      return <CalculatorPanel onClose={close} />;
    case null:
      break;
  }

  const press = (what: TilePress) => {
    if ("panel" in what) {
      set_panel(what.panel);
    } else if ("command" in what) {
      invoke_logged(what.command, what.args);
    } else {
      invoke("phone_send_clipboard").then(
        () => show_feedback("sent"),
        () => show_feedback("failed"),
      );
    }
  };
  const rows = tool_tiles({ tools, memo, drawing, quick, shelf_on: shelfOn, phone, feedback, now });
  return (
    <div className="tools">
      <ToolPager
        tiles={rows.map((row) => (
          <ToolTile
            key={row.key}
            icon={<row.icon size={17} />}
            label={row.label}
            on={row.on}
            title={row.title}
            onClick={() => press(row.press)}
          />
        ))}
      />
      {devices.length > 0 && <DeviceList devices={devices} />}
    </div>
  );
}
