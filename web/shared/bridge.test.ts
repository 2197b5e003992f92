import { afterEach, describe, expect, it } from "vitest";
import { stub_bridge, type StubTarget } from "../browser/stub_bridge";
import { current_window, failure_sentence, invoke, listen, set_transport } from "./bridge";

function stub(replies: Record<string, { ok?: unknown; error?: string }>) {
  const target: StubTarget = {};
  stub_bridge({ replies }, target);
  set_transport(target.__PIVRA__!);
  return target.__pivra_stub__!;
}

afterEach(() => set_transport(null));

describe("bridge", () => {
  it("sends the command with its arguments and hands back the JSON reply", async () => {
    const control = stub({ start_timer: { ok: { id: "timer" } } });
    await expect(invoke("start_timer", { minutes: 5 })).resolves.toEqual({ id: "timer" });
    await expect(invoke("start_timer")).resolves.toEqual({ id: "timer" });
    expect(control.calls).toEqual([
      { command: "start_timer", args: { minutes: 5 } },
      { command: "start_timer", args: {} },
    ]);
  });

  it("rejects with the native sentence unchanged", async () => {
    stub({ calc_rates: { error: "Currency conversion is off in Settings → Features." } });
    await expect(invoke("calc_rates")).rejects.toBe("Currency conversion is off in Settings → Features.");
    await expect(invoke("no_such_command")).rejects.toBe("unknown command no_such_command");
  });

  it("turns any rejection into one text", () => {
    expect(failure_sentence("the file was moved or deleted")).toBe("the file was moved or deleted");
    expect(failure_sentence(new Error("boom"))).toBe("boom");
    expect(failure_sentence({ code: 3 })).toBe('{"code":3}');
    expect(failure_sentence(undefined)).toBe("The command failed.");
  });

  it("rejects every call while no bridge is there", async () => {
    await expect(invoke("get_settings")).rejects.toBe("The connection to Pivra is not available.");
    await expect(listen("tools", () => {})).rejects.toBe("The connection to Pivra is not available.");
    await expect(current_window.hide()).rejects.toBe("The connection to Pivra is not available.");
  });

  it("delivers events until unlistened", async () => {
    const control = stub({});
    const seen: unknown[] = [];
    const unlisten = await listen("draw-state", (on) => seen.push(on));
    control.emit("draw-state", true);
    unlisten();
    control.emit("draw-state", false);
    expect(seen).toEqual([true]);
    expect(control.listener_count("draw-state")).toBe(0);
  });

  it("reaches the current window", async () => {
    const control = stub({});
    await current_window.setSize(268, 180);
    await current_window.hide();
    await current_window.close();
    expect(control.calls.map((c) => c.command)).toEqual(["window:set_size", "window:hide", "window:close"]);
    expect(control.calls[0].args).toEqual({ width: 268, height: 180 });
  });
});
