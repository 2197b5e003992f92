import { afterEach, describe, expect, it, vi } from "vitest";
import { stub_bridge, type StubTarget } from "../browser/stub_bridge";
import { set_transport } from "../shared/bridge";
import { create_typing_holds } from "./typing_holds";

function stub(replies: Record<string, { ok?: unknown; error?: string }> = {}) {
  const target: StubTarget = {};
  stub_bridge({ replies: { island_typing: { ok: null }, phone_reply_open: { ok: null }, ...replies } }, target);
  set_transport(target.__PIVRA__!);
  return target.__pivra_stub__!;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  set_transport(null);
  vi.restoreAllMocks();
});

describe("calculator and notes holds", () => {
  it("begin twice sends one typing request; end without a hold sends nothing", async () => {
    const control = stub();
    const holds = create_typing_holds();
    const changes: boolean[] = [];
    holds.calc.subscribe(() => changes.push(holds.calc.get()));
    holds.end_calc_typing(true);
    await holds.begin_calc_typing();
    await holds.begin_calc_typing();
    expect(holds.is_calc_typing()).toBe(true);
    holds.end_calc_typing(false);
    holds.end_calc_typing(false);
    expect(control.calls).toEqual([
      { command: "island_typing", args: { typing: true, restore: true } },
      { command: "island_typing", args: { typing: false, restore: false } },
    ]);
    expect(changes).toEqual([true, false]);
  });

  it("a failed typing request is logged and still completes", async () => {
    stub({ island_typing: { error: "no window" } });
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const holds = create_typing_holds();
    await expect(holds.begin_calc_typing()).resolves.toBeUndefined();
    expect(errors).toHaveBeenCalledWith("island_typing failed: no window");
  });

  it("the notes hold sends only on change, with the restore flag it is given", () => {
    const control = stub();
    const holds = create_typing_holds();
    holds.begin_notes_typing();
    holds.begin_notes_typing();
    holds.end_notes_typing(true);
    holds.end_notes_typing(true);
    expect(control.calls.map((c) => c.args)).toEqual([
      { typing: true, restore: true },
      { typing: false, restore: true },
    ]);
  });

  it("ending one hold ends native typing even while another is on", () => {
    const control = stub();
    const holds = create_typing_holds();
    void holds.begin_calc_typing();
    holds.begin_notes_typing();
    holds.end_notes_typing(true);
    expect(holds.is_calc_typing()).toBe(true);
    expect(control.calls.map((c) => c.args.typing)).toEqual([true, true, false]);
  });
});

describe("reply hold", () => {
  it("a second card's box asks no second typing request; closing ends typing once", () => {
    const control = stub();
    const holds = create_typing_holds();
    holds.open_reply("n1");
    holds.open_reply("n1");
    holds.open_reply("n2");
    expect(holds.reply.get()).toBe("n2");
    holds.close_reply(true);
    holds.close_reply(true);
    expect(holds.reply.get()).toBeNull();
    expect(control.calls).toEqual([
      { command: "island_typing", args: { typing: true, restore: true } },
      { command: "phone_reply_open", args: { activityId: "n1" } },
      { command: "phone_reply_open", args: { activityId: "n2" } },
      { command: "island_typing", args: { typing: false, restore: true } },
    ]);
  });

  it("phone_reply_open failures are ignored", async () => {
    stub({ phone_reply_open: { error: "gone" } });
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    create_typing_holds().open_reply("n1");
    await settle();
    expect(errors).not.toHaveBeenCalled();
  });

  it.each([
    { name: "a blank text is refused without a call", text: " \n\t", reply: {}, result: "Type a reply first.", sent: false, open: true },
    { name: "a sent reply closes the box with restore", text: " on my way ", reply: { ok: null }, result: null, sent: true, open: false },
    { name: "a refused reply keeps the box and shows the sentence", text: "ok", reply: { error: "Your phone is not connected." }, result: "Your phone is not connected.", sent: true, open: true },
  ])("$name", async ({ text, reply, result, sent, open }) => {
    const control = stub({ phone_reply: reply });
    const holds = create_typing_holds();
    holds.open_reply("n1");
    expect(await holds.send_reply("n1", text)).toBe(result);
    const phone_calls = control.calls.filter((c) => c.command === "phone_reply");
    expect(phone_calls).toEqual(sent ? [{ command: "phone_reply", args: { activityId: "n1", text } }] : []);
    expect(holds.reply.get() !== null).toBe(open);
    if (!open) expect(control.calls.at(-1)).toEqual({ command: "island_typing", args: { typing: false, restore: true } });
  });
});
