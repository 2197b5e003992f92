// Synced lyrics of the media activity: the cache key of a track, the reading of a get_lyrics
// reply and the line at a position.
import type { LyricLine } from "./island_types";

export function lyrics_key(enabled: boolean, artist: string | undefined, title: string | undefined): string | null {
  if (!enabled || !title) return null;
  return `${artist ?? ""}\u001f${title}`;
}

function is_line(x: unknown): x is LyricLine {
  if (typeof x !== "object" || x === null) return false;
  const line = x as Record<string, unknown>;
  return typeof line.at_ms === "number" && typeof line.text === "string";
}

// Only synced lyrics are shown; "Plain", "Instrumental" and "NotFound" all mean none.
export function synced_lines(reply: unknown): LyricLine[] | null {
  if (typeof reply !== "object" || reply === null || Array.isArray(reply)) return null;
  const synced = (reply as Record<string, unknown>).Synced;
  if (!Array.isArray(synced) || synced.length === 0) return null;
  const lines = synced.filter(is_line);
  return lines.length > 0 ? lines : null;
}

export interface LyricAt {
  current: string;
  next: string;
}

export function lyric_at(lines: readonly LyricLine[], position: number): LyricAt | null {
  let index = -1;
  for (let i = 0; i < lines.length && lines[i].at_ms <= position; i += 1) index = i;
  if (index < 0) return null;
  return { current: lines[index].text, next: lines[index + 1]?.text ?? "" };
}
