// Synced lyrics of the media activity on show. The cache lives as long as the page, so turning
// lyrics off and on again, or a track coming back, costs no new call.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../shared/bridge";
import type { Activity, LyricLine } from "./island_types";
import { lyrics_key, synced_lines } from "./lyrics";

const cache = new Map<string, LyricLine[] | null>();

export function load_track_lyrics(media_activity: Activity | undefined, enabled: boolean): LyricLine[] | null {
  const media = media_activity?.media;
  const key = lyrics_key(enabled, media?.artist, media_activity?.title);
  const [, set_loaded] = useState(0);
  const current_key = useRef(key);
  current_key.current = key;

  useEffect(() => {
    if (key === null || cache.has(key) || !media_activity) return;
    invoke("get_lyrics", {
      artist: media?.artist ?? "",
      title: media_activity.title,
      album: media?.album ?? null,
      durationMs: media?.duration_ms ?? null,
    }).then(
      (reply) => {
        cache.set(key, synced_lines(reply));
        if (current_key.current === key) set_loaded((n) => n + 1);
      },
      () => {},
    );
    // Only a new track asks again; position updates of the same track must not.
  }, [key]);

  if (key === null) return null;
  return cache.get(key) ?? null;
}
