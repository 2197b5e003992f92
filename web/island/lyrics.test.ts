import { describe, expect, it } from "vitest";
import { lyric_at, lyrics_key, synced_lines } from "./lyrics";

const LINES = [
  { at_ms: 12_000, text: "first" },
  { at_ms: 15_000, text: "" },
  { at_ms: 20_000, text: "third" },
];

describe("lyric_at", () => {
  it.each([
    [0, null],
    [11_999, null],
    [12_000, { current: "first", next: "" }],
    [16_000, { current: "", next: "third" }],
    [99_000, { current: "third", next: "" }],
  ])("at %i ms: %o", (position, at) => expect(lyric_at(LINES, position)).toEqual(at));

  it("no lines, no line", () => expect(lyric_at([], 5000)).toBeNull());
});

describe("lyrics replies and keys", () => {
  it.each([
    [{ Synced: LINES }, LINES],
    [{ Synced: [] }, null],
    [{ Plain: "la la" }, null],
    ["Instrumental", null],
    ["NotFound", null],
    [null, null],
    [{ Synced: [{ at_ms: "1", text: 3 }] }, null],
  ])("reply %o gives %o", (reply, lines) => expect(synced_lines(reply)).toEqual(lines));

  it.each([
    [true, "Artist", "Song", "Artist\u001fSong"],
    [true, undefined, "Song", "\u001fSong"],
    [true, "Artist", "", null],
    [false, "Artist", "Song", null],
  ])("enabled %s, artist %s, title %s: key %s", (enabled, artist, title, key) => {
    expect(lyrics_key(enabled, artist, title)).toBe(key);
  });
});
