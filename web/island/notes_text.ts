// Texts of the notes: the one-line preview, the display order and the age.
import type { Note, NotesData } from "./island_types";

// A note saves this long after its last change.
export const NOTE_AUTOSAVE_MS = 600;

export function note_preview(text: string, length = 60): string {
  const first = text
    .split("\n")
    .map((line) => line.trim())
    .find((line) => line !== "");
  if (first === undefined) return "";
  const line = first.replace(/\s+/g, " ");
  // Counted in code points so that an emoji is never split in half.
  const chars = Array.from(line);
  if (chars.length <= length) return line;
  return chars.slice(0, Math.max(0, length - 1)).join("").trimEnd() + "…";
}

export function notes_in_order(data: NotesData): Note[] {
  const pinned = data.notes.filter((n) => n.id === data.pinned);
  const others = data.notes.filter((n) => n.id !== data.pinned).sort((a, b) => b.updated - a.updated);
  return [...pinned, ...others];
}

export function note_age_text(t: number, now: number): string {
  const s = Math.max(0, now - t) / 1000;
  if (s < 60) return "now";
  if (s < 3600) return `${Math.floor(s / 60)} min`;
  if (s < 86400) return `${Math.floor(s / 3600)} h`;
  if (s < 604800) return `${Math.floor(s / 86400)} d`;
  return new Date(t).toLocaleDateString(undefined, { day: "numeric", month: "short" });
}
