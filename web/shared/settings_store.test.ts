import { afterEach, describe, expect, it, vi } from "vitest";
import { stub_bridge, type StubTarget } from "../browser/stub_bridge";
import { set_transport } from "./bridge";
import { DEFAULT_SETTINGS } from "./defaults";
import { create_settings_store } from "./settings_store";
import type { Settings } from "./types";

const STORED: Settings = { ...DEFAULT_SETTINGS, theme: "frost", accent: "#34c759" };

function stub(replies: Record<string, { ok?: unknown; error?: string }>) {
  const target: StubTarget = {};
  stub_bridge({ replies }, target);
  set_transport(target.__PIVRA__!);
  return target.__pivra_stub__!;
}

afterEach(() => {
  set_transport(null);
  vi.restoreAllMocks();
});

describe("settings store", () => {
  it("themes the defaults first, then the stored record", async () => {
    stub({ get_settings: { ok: STORED } });
    const themed: Settings[] = [];
    const store = create_settings_store((s) => themed.push(s));
    expect(store.get()).toBe(DEFAULT_SETTINGS);
    await store.connect();
    expect(themed.map((s) => s.theme)).toEqual(["midnight", "frost"]);
    expect(store.get()).toEqual(STORED);
  });

  it("keeps in step with every settings-changed payload, whole", async () => {
    const control = stub({ get_settings: { ok: STORED } });
    const store = create_settings_store(() => {});
    let notified = 0;
    store.subscribe(() => notified++);
    await store.connect();
    const { appearance: _, ...without_appearance } = { ...STORED, theme: "neon" };
    control.emit("settings-changed", without_appearance);
    expect(store.get().theme).toBe("neon");
    expect(store.get().appearance).toBeUndefined();
    control.emit("settings-changed", { ...STORED, size: "large" });
    expect(store.get().size).toBe("large");
    expect(notified).toBe(3);
  });

  it("keeps the defaults and logs when get_settings fails, then follows events", async () => {
    const control = stub({ get_settings: { error: "the settings could not be read" } });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const store = create_settings_store(() => {});
    await store.connect();
    expect(store.get()).toBe(DEFAULT_SETTINGS);
    expect(error).toHaveBeenCalledWith("get_settings failed: the settings could not be read");
    control.emit("settings-changed", STORED);
    expect(store.get()).toEqual(STORED);
  });

  it("lets the last of reply, event and setter win", async () => {
    let answer: (s: Settings) => void = () => {};
    const target: StubTarget = {};
    stub_bridge({ replies: {} }, target);
    const bridge = target.__PIVRA__!;
    set_transport({
      ...bridge,
      invoke: (command, args) =>
        command === "get_settings" ? new Promise((resolve) => (answer = resolve)) : bridge.invoke(command, args),
    });
    const store = create_settings_store(() => {});
    const connected = store.connect();
    await Promise.resolve();
    target.__pivra_stub__!.emit("settings-changed", { ...STORED, theme: "aurora" });
    expect(store.get().theme).toBe("aurora");
    answer({ ...STORED, theme: "graphite" });
    await connected;
    expect(store.get().theme).toBe("graphite");
    store.set({ ...STORED, theme: "tinted" });
    expect(store.get().theme).toBe("tinted");
  });

  it("counts only the application's records as loaded, and asks again after a failure", async () => {
    vi.useFakeTimers();
    try {
      const control = stub({ get_settings: { error: "busy" } });
      vi.spyOn(console, "error").mockImplementation(() => {});
      const store = create_settings_store(() => {});
      await store.connect({ retry_ms: 3000 });
      store.set({ ...STORED, theme: "neon" });
      expect(store.loaded()).toBe(false);
      const asked = () => control.calls.filter((c) => c.command === "get_settings").length;
      await vi.advanceTimersByTimeAsync(2999);
      expect(asked()).toBe(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(asked()).toBe(2);
      await vi.advanceTimersByTimeAsync(3000);
      expect(asked()).toBe(3);
      control.emit("settings-changed", STORED);
      expect(store.loaded()).toBe(true);
      await vi.advanceTimersByTimeAsync(30_000);
      expect(asked()).toBe(3);
    } finally {
      vi.useRealTimers();
    }
  });

  it("takes the application's records only while the filter lets them in", async () => {
    const control = stub({ get_settings: { ok: STORED } });
    const store = create_settings_store(() => {});
    await store.connect();
    let open = false;
    store.set_record_filter(() => open);
    control.emit("settings-changed", { ...STORED, theme: "aurora" });
    expect(store.get().theme).toBe("frost");
    open = true;
    control.emit("settings-changed", { ...STORED, theme: "aurora" });
    expect(store.get().theme).toBe("aurora");
  });
});
