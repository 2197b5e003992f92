import { describe, expect, it } from "vitest";
import { note_age_text, note_preview, notes_in_order } from "./notes_text";
import { pinned_preview_of } from "./view_states";

describe("note_preview", () => {
  const forty = "abcdefghij klmnopqrst uvwxyz0123 456789AB";
  it.each([
    ["\n   \n  Shopping   list\nmilk", 60, "Shopping list"],
    ["\r\n  first\r\nsecond", 60, "first"],
    ["   \n\t", 60, ""],
    [forty, 28, "abcdefghij klmnopqrst uvwxy…"],
    ["abcdefghij klmnopqrstuvwxyz 0123", 28, "abcdefghij klmnopqrstuvwxyz…"],
    ["a".repeat(28), 28, "a".repeat(28)],
    ["😀".repeat(30), 28, "😀".repeat(27) + "…"],
  ])("note_preview(%j, %i) is %j", (text, n, preview) => expect(note_preview(text, n)).toBe(preview));

  it("cuts trailing white space before the ellipsis", () => {
    expect(note_preview("abcdefghijklmnopqrstuvwxyz a bcdef", 28)).toBe("abcdefghijklmnopqrstuvwxyz…");
  });
});

describe("notes order and age", () => {
  const data = {
    notes: [
      { id: "old", text: "old", updated: 1 },
      { id: "pinned", text: "\n  Buy   milk and bread for the whole week ahead", updated: 2 },
      { id: "new", text: "new", updated: 3 },
    ],
    pinned: "pinned",
  };
  it("the pinned note first, then newest first", () => {
    expect(notes_in_order(data).map((n) => n.id)).toEqual(["pinned", "new", "old"]);
    expect(notes_in_order({ ...data, pinned: null }).map((n) => n.id)).toEqual(["new", "pinned", "old"]);
  });

  it("the pinned preview is cut at 28 characters, none without a pinned note", () => {
    expect(pinned_preview_of(data)).toBe("Buy milk and bread for the…");
    expect(pinned_preview_of({ ...data, pinned: "gone" })).toBeNull();
    expect(pinned_preview_of({ notes: [{ id: "e", text: "  \n ", updated: 1 }], pinned: "e" })).toBeNull();
  });

  const now = Date.UTC(2024, 4, 20, 12, 0, 0);
  it.each([
    [now + 5000, "now"],
    [now - 59_999, "now"],
    [now - 60_000, "1 min"],
    [now - 3_599_000, "59 min"],
    [now - 3_600_000, "1 h"],
    [now - 86_399_000, "23 h"],
    [now - 86_400_000, "1 d"],
    [now - 604_799_000, "6 d"],
  ])("note_age_text(%i) is %s", (t, text) => expect(note_age_text(t, now)).toBe(text));

  it("older than a week shows the date", () => {
    const t = now - 30 * 86_400_000;
    expect(note_age_text(t, now)).toBe(new Date(t).toLocaleDateString(undefined, { day: "numeric", month: "short" }));
  });
});
