import { describe, expect, it } from "vitest";
import { clip_above_text, clip_more_text, clip_preview, clip_rows } from "./clipboard_rows";
import type { ClipItem } from "./island_types";

const item = (id: string, pinned = false): ClipItem => ({ id, text: id, pinned, at: 1 });

describe("clipboard rows", () => {
  it.each([
    ["short text", "hello", "hello"],
    ["white space runs and ends", "  a \r\n\t b  ", "a b"],
    ["exactly 90 units", "x".repeat(90), "x".repeat(90)],
    ["91 units", "y".repeat(91), `${"y".repeat(89)}…`],
    ["90 units once flattened", `${"z".repeat(45)}\n\n\n${"z".repeat(44)}`, `${"z".repeat(45)} ${"z".repeat(44)}`],
  ])("preview: %s", (_name, text, preview) => {
    expect(clip_preview(text)).toBe(preview);
  });

  it("shows pinned items first, five rows, and counts the rest", () => {
    const items = [item("a"), item("p1", true), item("b"), item("p2", true), item("c"), item("d"), item("p3", true)];
    expect(clip_rows(items).map((i) => i.id)).toEqual(["p1", "p2", "p3", "a", "b"]);
    expect(clip_more_text(items)).toBe("2 more");
    expect(clip_more_text(items.slice(0, 5))).toBe("");
  });

  it.each([
    // first asked for, rows shown, above, more
    [0, ["p1", "p2", "p3", "a", "b"], "", "3 more"],
    [1, ["p2", "p3", "a", "b", "c"], "1 above", "2 more"],
    [3, ["a", "b", "c", "d", "e"], "3 above", ""],
    [9, ["a", "b", "c", "d", "e"], "3 above", ""], // never past the last five
    [-3, ["p1", "p2", "p3", "a", "b"], "", "3 more"],
  ])("scrolled to %i: rows %o, %s, %s", (first, ids, above, more) => {
    const eight = [item("a"), item("p1", true), item("b"), item("p2", true), item("c"), item("d"), item("p3", true), item("e")];
    expect(clip_rows(eight, first).map((i) => i.id)).toEqual(ids);
    expect(clip_above_text(eight, first)).toBe(above);
    expect(clip_more_text(eight, first)).toBe(more);
  });
});
