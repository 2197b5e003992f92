// The tiles of the Tools tab, in their order, each only while its condition holds. A row says
// what the tile shows and what a press does; the tab draws the rows and carries out the presses.
// A tool joins the grid by adding its row here.
import {
  BellRing,
  Calculator,
  Camera,
  Check,
  Coffee,
  Cpu,
  Mic,
  Moon,
  PenLine,
  Pipette,
  QrCode,
  ScanText,
  Scissors,
  Send,
  SlidersHorizontal,
  StickyNote,
  Timer,
  type LucideIcon,
} from "lucide-react";
import type { PhoneLive } from "../shared/types";
import type { MemoStatus, QuickStatus, ToolsStatus } from "./island_types";
import { duration_clock_text } from "./number_texts";

export type ToolPanel = "mirror" | "sound" | "timer" | "calc" | "qr" | "system" | "notes";
export type SendFeedback = "sent" | "failed" | null;

export type TilePress =
  | { panel: ToolPanel }
  | { command: string; args?: Record<string, unknown> }
  | { send_to_phone: true };

export interface TileRow {
  key: string;
  icon: LucideIcon;
  label: string;
  on: boolean;
  title: string;
  press: TilePress;
}

export interface TileInputs {
  tools: ToolsStatus;
  memo: MemoStatus;
  drawing: boolean;
  quick: QuickStatus;
  shelf_on: boolean;
  phone: PhoneLive;
  feedback: SendFeedback;
  now: number;
}

function memo_label(memo: MemoStatus, now: number): string {
  return memo.recording && memo.started_at !== null ? duration_clock_text(now - memo.started_at) : "Memo";
}

export function tool_tiles(s: TileInputs): TileRow[] {
  const { tools, memo, quick, phone } = s;
  const phone_name = phone.name ?? "your phone";
  const rows: (TileRow | null)[] = [
    {
      key: "awake",
      icon: Coffee,
      label: "Awake",
      on: tools.keep_awake,
      title: "Keep the computer and screen from sleeping until you switch it off",
      press: { command: "set_keep_awake", args: { enabled: !tools.keep_awake } },
    },
    {
      key: "quiet",
      icon: Moon,
      label: "Quiet",
      on: tools.dnd,
      title: "Do not disturb: the island stays still. Only urgent alerts show; the rest waits here.",
      press: { command: "set_dnd", args: { enabled: !tools.dnd } },
    },
    { key: "mirror", icon: Camera, label: "Mirror", on: false, title: "Check your camera before a call", press: { panel: "mirror" } },
    { key: "timer", icon: Timer, label: "Timer", on: false, title: "A countdown or a stopwatch on the island", press: { panel: "timer" } },
    {
      key: "sound",
      icon: SlidersHorizontal,
      label: "Sound",
      on: false,
      title: "Volume for each app, and screen brightness",
      press: { panel: "sound" },
    },
    {
      key: "colour",
      icon: Pipette,
      label: tools.picking ? "Click…" : "Colour",
      on: tools.picking,
      title: tools.picking
        ? "Click anywhere on screen to copy that colour. Click here, right-click or press Esc to cancel."
        : "Click anywhere on screen to copy that colour",
      press: { command: "pick_colour" },
    },
    {
      key: "memo",
      icon: Mic,
      label: memo_label(memo, s.now),
      on: memo.recording,
      title: memo.recording
        ? "Recording a voice memo. Click to stop and save it to the shelf."
        : "Record a voice memo from your microphone (up to 10 minutes); it lands on the shelf",
      press: { command: "memo_toggle" },
    },
    {
      key: "calc",
      icon: Calculator,
      label: "Calc",
      on: false,
      title: "Calculator and unit converter: 15% of 2400, 10 km to mi",
      press: { panel: "calc" },
    },
    {
      key: "draw",
      icon: PenLine,
      label: s.drawing ? "Drawing" : "Draw",
      on: s.drawing,
      title: s.drawing
        ? "Stop drawing on the screen"
        : "Draw on the screen: pen, highlighter, arrows and boxes; copy a screenshot with it",
      press: { command: "draw_toggle" },
    },
    s.shelf_on
      ? {
          key: "snip",
          icon: Scissors,
          label: tools.snipping ? "Snip…" : "Snip",
          on: tools.snipping,
          title: tools.snipping
            ? "Waiting for your snip. Click to open the snipping bar again."
            : "Take a screenshot; it lands on the shelf and stays copied",
          press: { command: "take_screenshot" },
        }
      : null,
    {
      key: "text",
      icon: ScanText,
      label: quick.reading ? "Snip…" : "Text",
      on: quick.reading,
      title: quick.reading
        ? "Snip the area with the text in it. Click to open the snipping bar again."
        : "Copy the text in any part of the screen: snip it and the text is copied (read on this computer)",
      press: { command: "text_from_screen" },
    },
    phone.connected && phone.can_ring
      ? {
          key: "ring",
          icon: BellRing,
          label: phone.ringing ? "Stop" : "Ring",
          on: phone.ringing,
          title: phone.ringing ? `Stop ringing ${phone_name}` : `Ring ${phone_name} at full volume for 30 s, even on silent`,
          press: { command: "phone_ring" },
        }
      : null,
    phone.connected && phone.can_share
      ? {
          key: "to-phone",
          icon: s.feedback === "sent" ? Check : Send,
          label: s.feedback === "sent" ? "Sent" : s.feedback === "failed" ? "Nothing" : "To phone",
          on: s.feedback === "sent",
          title: phone.can_files
            ? `Send what you copied to ${phone_name}: text, or files copied in the file manager`
            : `Send the text on your clipboard to ${phone_name}`,
          press: { send_to_phone: true },
        }
      : null,
    {
      key: "qr",
      icon: QrCode,
      label: quick.scanning ? "Snip…" : "QR",
      on: quick.scanning,
      title: "Show what you copied as a QR code for your phone, or scan a QR code on the screen",
      press: { panel: "qr" },
    },
    {
      key: "notes",
      icon: StickyNote,
      label: "Notes",
      on: false,
      title: "Quick notes; pin one to see it on the island",
      press: { panel: "notes" },
    },
    { key: "system", icon: Cpu, label: "System", on: false, title: "CPU, memory, GPU, network and disk, live", press: { panel: "system" } },
  ];
  return rows.filter((row): row is TileRow => row !== null);
}
