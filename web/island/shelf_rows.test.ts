import { afterEach, describe, expect, it, vi } from "vitest";
import { stub_bridge, type StubTarget } from "../browser/stub_bridge";
import { set_transport } from "../shared/bridge";
import type { PhoneLive } from "../shared/types";
import type { ShelfItem } from "./island_types";
import { shelf_drag_out_active, start_shelf_drag_out } from "./shelf_drag_out";
import { beyond_drag_start, send_to_phone_title, shelf_meta_text, shelf_more_text, shelf_size_text } from "./shelf_rows";

const file: ShelfItem = { id: "f1", name: "a.txt", folder: false, size: 1536, missing: false };
const phone: PhoneLive = { connected: true, name: "Pixel", battery: null, ringing: false, can_ring: true, can_share: true, can_files: true };

afterEach(() => set_transport(null));

describe("shelf rows", () => {
  it("writes sizes for people", () => {
    const cases: [number, string][] = [
      [0, "0 B"],
      [1023, "1023 B"],
      [1024, "1.0 KB"],
      [1536, "1.5 KB"],
      [10240, "10 KB"],
      [10188, "9.9 KB"],
      [1048575, "1024 KB"],
      [1048576, "1.0 MB"],
      [5 * 1024 ** 3, "5.0 GB"],
      [3 * 1024 ** 5, "3072 TB"],
    ];
    for (const [size, text] of cases) expect(shelf_size_text(size), String(size)).toBe(text);
  });

  it("shows one meta text, the first that applies", () => {
    expect(shelf_meta_text({ ...file, missing: true, size: null }, "copied")).toBe("missing");
    expect(shelf_meta_text(file, "copied")).toBe("copied");
    expect(shelf_meta_text(file, "sending")).toBe("sending");
    expect(shelf_meta_text(file, null)).toBe("1.5 KB");
    expect(shelf_meta_text({ ...file, folder: true, size: null }, null)).toBe("");
    expect(shelf_more_text(Array(7).fill(file))).toBe("2 more");
    expect(shelf_more_text(Array(5).fill(file))).toBe("");
  });

  it("offers sending only files to a connected phone that takes them", () => {
    expect(send_to_phone_title(file, phone)).toBe("Send to Pixel");
    expect(send_to_phone_title(file, { ...phone, name: null })).toBe("Send to your phone");
    expect(send_to_phone_title({ ...file, folder: true, size: null }, phone)).toBeNull();
    expect(send_to_phone_title({ ...file, missing: true }, phone)).toBeNull();
    expect(send_to_phone_title(file, { ...phone, can_files: false })).toBeNull();
    expect(send_to_phone_title(file, { ...phone, connected: false })).toBeNull();
  });

  it("starts a drag only beyond 4 px along either axis", () => {
    const from = { x: 10, y: 10 };
    const cases: [number, number, boolean][] = [
      [14, 10, false],
      [6, 14, false],
      [14, 14, false],
      [15, 10, true],
      [10, 5, true],
      [5, 10, true],
    ];
    for (const [x, y, drag] of cases) expect(beyond_drag_start(from, x, y), `${x},${y}`).toBe(drag);
  });
});

describe("start_shelf_drag_out", () => {
  it("runs one drag at a time, resets its flag whatever the answer, and logs a refusal", async () => {
    const target: StubTarget = {};
    stub_bridge({ replies: { shelf_drag_out: { hold: true } } }, target);
    set_transport(target.__PIVRA__!);
    const control = target.__pivra_stub__!;
    const seen: boolean[] = [];
    const stop = shelf_drag_out_active.subscribe(() => seen.push(shelf_drag_out_active.get()));

    const first = start_shelf_drag_out(["f1"]);
    expect(shelf_drag_out_active.get()).toBe(true);
    await expect(start_shelf_drag_out(["f2"])).resolves.toBeNull();
    await expect(start_shelf_drag_out([])).resolves.toBeNull();
    await vi.waitFor(() => expect(control.held_count("shelf_drag_out")).toBe(1));
    control.release("shelf_drag_out", { ok: "copied" });
    await expect(first).resolves.toBe("copied");
    expect(shelf_drag_out_active.get()).toBe(false);

    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const second = start_shelf_drag_out(["f9"]);
    await vi.waitFor(() => expect(control.held_count("shelf_drag_out")).toBe(1));
    control.release("shelf_drag_out", { error: "the file was moved or deleted" });
    await expect(second).resolves.toBeNull();
    expect(errors).toHaveBeenCalledWith("shelf_drag_out failed: the file was moved or deleted");
    errors.mockRestore();
    stop();
    expect(seen).toEqual([true, false, true, false]);
    expect(control.calls.map((c) => c.args)).toEqual([{ ids: ["f1"] }, { ids: ["f9"] }]);
  });
});
