import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../shared/defaults";
import type { Settings } from "../shared/types";
import { create_save_flow } from "./save_flow";

const STORED: Settings = {
  ...DEFAULT_SETTINGS,
  theme: "frost",
  calendar: { links: ["https://calendar.example/a.ics"], remind_minutes: 10 },
  focus: { ...DEFAULT_SETTINGS.focus, blocklist: ["chess"] },
};

interface Pending {
  sent: Settings;
  resolve(stored: Settings): void;
  reject(sentence: string): void;
}

function harness(loaded = true) {
  let copy = STORED;
  const pending: Pending[] = [];
  const banners: (string | null)[] = [];
  const flow = create_save_flow({
    get: () => copy,
    set: (next) => (copy = next),
    loaded: () => loaded,
    save: (sent) => new Promise((resolve, reject) => pending.push({ sent, resolve, reject })),
    show_banner: (text) => banners.push(text),
  });
  return { flow, pending, banners, copy: () => copy, settle: () => new Promise((r) => setTimeout(r, 0)) };
}

describe("save flow", () => {
  it("sends nothing and changes nothing before the application's record has arrived", () => {
    const h = harness(false);
    h.flow.save_settings_patch({ expand_on_hover: false });
    expect(h.pending).toEqual([]);
    expect(h.copy()).toBe(STORED);
  });

  it("shows the merged record at once, sends it whole and takes the stored reply", async () => {
    const h = harness();
    h.flow.save_settings_patch({ weather: { ...STORED.weather, enabled: true }, top_offset: 500 });
    const merged = { ...STORED, weather: { ...STORED.weather, enabled: true }, top_offset: 500 };
    expect(h.copy()).toEqual(merged);
    expect(h.pending.map((p) => p.sent)).toEqual([merged]);
    expect(h.flow.accepts_records()).toBe(false);
    h.pending[0].resolve({ ...merged, top_offset: 200 });
    await h.settle();
    expect(h.copy()).toEqual({ ...merged, top_offset: 200 });
    expect(h.banners).toEqual([null]);
    expect(h.flow.accepts_records()).toBe(true);
  });

  it("keeps the unsaved value and shows the native text until a later save succeeds", async () => {
    const h = harness();
    h.flow.save_settings_patch({ theme: "neon" });
    h.pending[0].reject("could not save settings: Is a directory");
    await h.settle();
    expect(h.banners).toEqual(["could not save settings: Is a directory"]);
    expect(h.copy().theme).toBe("neon");
    h.flow.save_settings_patch({ accent: "#22c3ee" });
    expect(h.pending[1].sent).toMatchObject({ theme: "neon", accent: "#22c3ee" });
    h.pending[1].resolve(h.pending[1].sent);
    await h.settle();
    expect(h.banners).toEqual(["could not save settings: Is a directory", null]);
  });

  // A dragged slider: one save per step, and whatever order the late replies come in, the copy
  // ends on the last step and an older answer never overrides a newer one.
  it.each([
    { order: [0, 1, 2, 3], outcomes: ["ok", "ok", "ok", "ok"], banners: [null, null, null, null] },
    { order: [3, 2, 1, 0], outcomes: ["ok", "ok", "ok", "ok"], banners: [null] },
    { order: [1, 3, 0, 2], outcomes: ["fail", "ok", "ok", "fail"], banners: [null, "no room"] },
    { order: [0, 1, 3, 2], outcomes: ["ok", "fail", "ok", "ok"], banners: [null, "no room", null] },
  ])("steps answered in the order $order end on the last step", async ({ order, outcomes, banners }) => {
    const h = harness();
    for (const glow of [10, 20, 30, 40]) {
      h.flow.save_settings_patch({ appearance: { ...h.copy().appearance!, glow } });
    }
    expect(h.pending.map((p) => p.sent.appearance!.glow)).toEqual([10, 20, 30, 40]);
    for (const i of order) {
      expect(h.flow.accepts_records()).toBe(false);
      if (outcomes[i] === "ok") h.pending[i].resolve(h.pending[i].sent);
      else h.pending[i].reject("no room");
      await h.settle();
    }
    expect(h.copy().appearance!.glow).toBe(40);
    expect(h.banners).toEqual(banners);
    expect(h.flow.accepts_records()).toBe(true);
  });
});
