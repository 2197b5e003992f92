import { describe, expect, it } from "vitest";
import { DEFAULT_PHONE_LIVE } from "../shared/defaults";
import type { PhoneLive } from "../shared/types";
import { EMPTY_TOOLS_STATUS, type MixerSnapshot } from "./island_types";
import { DEFAULT_MEMO_STATUS } from "./native_state_store";
import { merge_mixer_reply, mirror_failure_text, preset_label, usage_bar } from "./tool_panel_rules";
import { tool_tiles, type TileInputs } from "./tool_tiles";

const PHONE: PhoneLive = {
  ...DEFAULT_PHONE_LIVE,
  connected: true,
  name: "Pixel",
  can_ring: true,
  can_share: true,
  can_files: true,
};

function inputs(changes: Partial<TileInputs> = {}): TileInputs {
  return {
    tools: EMPTY_TOOLS_STATUS,
    memo: DEFAULT_MEMO_STATUS,
    drawing: false,
    quick: { reading: false, scanning: false },
    shelf_on: false,
    phone: DEFAULT_PHONE_LIVE,
    feedback: null,
    now: 0,
    ...changes,
  };
}

const labels = (changes: Partial<TileInputs> = {}) => tool_tiles(inputs(changes)).map((row) => row.label);
const tile = (key: string, changes: Partial<TileInputs> = {}) => tool_tiles(inputs(changes)).find((row) => row.key === key);

describe("tool_tiles", () => {
  it("shows the shelf's and the phone's tiles only while they can work", () => {
    expect(labels()).toEqual([
      "Awake", "Quiet", "Mirror", "Timer", "Sound", "Colour", "Memo", "Calc", "Draw", "Text", "QR", "Notes", "System",
    ]);
    expect(labels({ shelf_on: true, phone: PHONE })).toEqual([
      "Awake", "Quiet", "Mirror", "Timer", "Sound", "Colour", "Memo", "Calc", "Draw", "Snip", "Text", "Ring", "To phone",
      "QR", "Notes", "System",
    ]);
    expect(labels({ phone: { ...PHONE, connected: false } })).toHaveLength(13);
    expect(labels({ phone: { ...PHONE, can_ring: false, can_share: false } })).toHaveLength(13);
  });

  it("switches send the opposite of the state the last event gave", () => {
    expect(tile("awake")?.press).toEqual({ command: "set_keep_awake", args: { enabled: true } });
    const on = { tools: { ...EMPTY_TOOLS_STATUS, keep_awake: true, dnd: true } };
    expect(tile("awake", on)).toMatchObject({ on: true, press: { command: "set_keep_awake", args: { enabled: false } } });
    expect(tile("quiet", on)).toMatchObject({ on: true, press: { command: "set_dnd", args: { enabled: false } } });
  });

  it("busy tools change their label and tooltip", () => {
    const busy = inputs({
      tools: { ...EMPTY_TOOLS_STATUS, picking: true, snipping: true },
      quick: { reading: true, scanning: true },
      drawing: true,
      shelf_on: true,
      phone: { ...PHONE, ringing: true },
      feedback: "sent",
    });
    const rows = Object.fromEntries(tool_tiles(busy).map((row) => [row.key, row]));
    expect(rows.colour).toMatchObject({ label: "Click…", on: true });
    expect(rows.colour.title).toBe(
      "Click anywhere on screen to copy that colour. Click here, right-click or press Esc to cancel.",
    );
    expect(rows.snip).toMatchObject({ label: "Snip…", on: true });
    expect(rows.text).toMatchObject({ label: "Snip…", on: true });
    expect(rows.qr).toMatchObject({ label: "Snip…", on: true });
    expect(rows.draw).toMatchObject({ label: "Drawing", on: true, title: "Stop drawing on the screen" });
    expect(rows.ring).toMatchObject({ label: "Stop", on: true, title: "Stop ringing Pixel" });
    expect(rows["to-phone"]).toMatchObject({ label: "Sent", on: true });
  });

  it("names the phone, or says your phone without a name", () => {
    expect(tile("ring", { phone: PHONE })?.title).toBe("Ring Pixel at full volume for 30 s, even on silent");
    expect(tile("to-phone", { phone: { ...PHONE, name: null } })?.title).toBe(
      "Send what you copied to your phone: text, or files copied in the file manager",
    );
    expect(tile("to-phone", { phone: { ...PHONE, can_files: false }, feedback: "failed" })).toMatchObject({
      label: "Nothing",
      on: false,
      title: "Send the text on your clipboard to Pixel",
    });
  });

  it("a recording memo shows its running time", () => {
    const memo = { ...DEFAULT_MEMO_STATUS, recording: true, started_at: 1_000_000 };
    expect(tile("memo", { memo, now: 1_075_400 })).toMatchObject({ label: "1:15", on: true });
    expect(tile("memo", { memo: { ...memo, started_at: null }, now: 1_075_400 })?.label).toBe("Memo");
  });
});

describe("tool panel rules", () => {
  const snapshot = (volume: number, brightness: number | null): MixerSnapshot => ({
    apps: [
      { id: "a", name: "A", volume, muted: false, active: true },
      { id: "b", name: "B", volume, muted: false, active: false },
    ],
    brightness,
  });

  it("a poll answered during a drag keeps the dragged control's value", () => {
    const shown = snapshot(0.8, 40);
    const polled = { ...snapshot(0.2, 70), apps: [...snapshot(0.2, 70).apps].reverse() };
    expect(merge_mixer_reply(shown, polled, "a")).toEqual({
      apps: [polled.apps[0], shown.apps[0]],
      brightness: 70,
    });
    expect(merge_mixer_reply(shown, polled, "brightness")).toEqual({ apps: polled.apps, brightness: 40 });
    expect(merge_mixer_reply(shown, polled, null)).toEqual(polled);
    expect(merge_mixer_reply(null, polled, "a")).toEqual(polled);
  });

  it.each([
    ["NotFoundError", "No camera found."],
    ["OverconstrainedError", "No camera found."],
    ["NotAllowedError", "Camera access is off. Check that your user account may use the camera."],
    ["NotReadableError", "The camera is busy or couldn't start."],
    [undefined, "The camera is busy or couldn't start."],
  ])("mirror failure %s", (name, text) => expect(mirror_failure_text(name)).toBe(text));

  it.each([
    [50, 50, ""],
    [69.9, 69.9, ""],
    [70, 70, " mid"],
    [94, 94, " high"],
    [140, 100, " high"],
    [-3, 0, ""],
  ])("usage bar at %d", (value, width, level) => expect(usage_bar(value)).toEqual({ width, level }));

  it("labels the hour preset 1 h", () => {
    expect([1, 45, 60].map(preset_label)).toEqual(["1 min", "45 min", "1 h"]);
  });
});
