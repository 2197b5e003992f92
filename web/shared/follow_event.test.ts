import { afterEach, describe, expect, it } from "vitest";
import { stub_bridge, type StubTarget } from "../browser/stub_bridge";
import { set_transport, type Unlisten } from "./bridge";
import { follow_event } from "./follow_event";

// A bridge whose subscriptions complete only when the test says so.
function slow_bridge() {
  const target: StubTarget = {};
  stub_bridge({ replies: {} }, target);
  const bridge = target.__PIVRA__!;
  const pending: (() => void)[] = [];
  set_transport({
    ...bridge,
    listen: (event, handler) =>
      new Promise<Unlisten>((resolve) => pending.push(() => resolve(bridge.listen(event, handler)))),
  });
  return {
    control: target.__pivra_stub__!,
    complete: async () => {
      for (const finish of pending.splice(0)) finish();
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
  };
}

afterEach(() => set_transport(null));

describe("follow_event", () => {
  it("hears events between subscription and teardown only", async () => {
    const { control, complete } = slow_bridge();
    const seen: unknown[] = [];
    const teardown = follow_event("tools", (p) => seen.push(p));
    await complete();
    control.emit("tools", 1);
    teardown();
    control.emit("tools", 2);
    expect(seen).toEqual([1]);
    expect(control.listener_count("tools")).toBe(0);
  });

  it("a view torn down before its subscription completes hears nothing", async () => {
    const { control, complete } = slow_bridge();
    const seen: unknown[] = [];
    const teardown = follow_event("tools", (p) => seen.push(p));
    teardown();
    await complete();
    control.emit("tools", 1);
    expect(seen).toEqual([]);
    expect(control.listener_count("tools")).toBe(0);
  });
});
