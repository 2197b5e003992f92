import { afterEach, describe, expect, it } from "vitest";
import { stub_bridge, type StubTarget } from "../browser/stub_bridge";
import { set_transport } from "../shared/bridge";
import { native_state_store } from "./native_state_store";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function stub(replies: Record<string, { ok?: unknown; error?: string }>) {
  const target: StubTarget = {};
  stub_bridge({ replies }, target);
  set_transport(target.__PIVRA__!);
  return target.__pivra_stub__!;
}

afterEach(() => set_transport(null));

describe("native_state_store", () => {
  it("starts once, on the first subscriber, and follows the event", async () => {
    const control = stub({ draw_state: { ok: true } });
    const store = native_state_store("draw-state", "draw_state", false);
    expect(control.calls).toEqual([]);
    let heard = 0;
    const stop = store.subscribe(() => (heard += 1));
    store.subscribe(() => {})();
    await settle();
    expect(control.calls.map((c) => c.command)).toEqual(["event:listen", "draw_state"]);
    expect(store.get()).toBe(true);
    control.emit("draw-state", false);
    expect(store.get()).toBe(false);
    expect(heard).toBe(2);
    stop();
    control.emit("draw-state", true);
    expect(heard).toBe(2);
    expect(store.get()).toBe(true);
  });

  it("a failed getter keeps the default", async () => {
    stub({ memo_state: { error: "no recorder" } });
    const store = native_state_store("memo", "memo_state", { recording: false });
    store.subscribe(() => {});
    await settle();
    expect(store.get()).toEqual({ recording: false });
  });
});
