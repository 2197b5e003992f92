import { Pause, Play, SkipBack, SkipForward } from "lucide-react";
import { format_elapsed, media_position } from "../shared/format";
import { use_ticking_now } from "../shared/hooks";
import { LeadingIcon, ProgressBar } from "./card_parts";
import { media_tick_plan } from "./card_rules";
import { press_arguments } from "./card_press";
import { EnteringLine, use_opened } from "./EnteringLine";
import { invoke_logged } from "../shared/invoke_logged";
import type { Activity, LyricLine } from "./island_types";
import { lyric_at } from "./lyrics";

interface Props {
  activity: Activity;
  lyrics: LyricLine[] | null;
}

export function MediaCard({ activity, lyrics }: Props) {
  const now = use_ticking_now(media_tick_plan(activity));
  const opened = use_opened();
  const media = activity.media;
  const playing = media?.playing === true;
  const position = media ? media_position(media, activity.updated_at, now) : null;
  const duration = media?.duration_ms ?? 0;
  const line = lyrics && position !== null ? lyric_at(lyrics, position) : null;
  const byline = [media?.artist, media?.app].filter((part) => part).join(" · ");
  const has = (id: string) => (activity.actions ?? []).some((a) => a.id === id);
  const send = (id: string) => invoke_logged("invoke_action", press_arguments(activity, id));
  return (
    <div className={`card media-card state-${activity.state} tpl-media`}>
      {media?.artwork ? (
        <img className="media-art" src={media.artwork} alt="" draggable={false} />
      ) : (
        <LeadingIcon activity={activity} size={56} />
      )}
      <div className="card-body">
        <div className="card-title">{activity.title}</div>
        {byline && <div className="card-sub">{byline}</div>}
        {line && (
          <div className="lyrics">
            <EnteringLine key={`${line.current}\u0000${line.next}`} className="lyric-current" enter={opened} block>
              {line.current === "" ? "♪" : line.current}
            </EnteringLine>
            {line.next !== "" && <div className="lyric-next">{line.next}</div>}
          </div>
        )}
        {position !== null && duration > 0 && (
          <div className="media-time">
            <span>{format_elapsed(position)}</span>
            <ProgressBar value={position / duration} extra="thin" />
            <span>{format_elapsed(duration)}</span>
          </div>
        )}
        <div className="transport">
          {has("previous") && (
            <button type="button" className="round-btn" title="Previous" aria-label="Previous" onClick={() => send("previous")}>
              <SkipBack size={16} fill="currentColor" aria-hidden="true" />
            </button>
          )}
          {has("play_pause") && (
            <button
              type="button"
              className="round-btn play"
              title={playing ? "Pause" : "Play"}
              aria-label={playing ? "Pause" : "Play"}
              onClick={() => send("play_pause")}
            >
              {playing ? <Pause size={18} fill="currentColor" aria-hidden="true" /> : <Play size={18} fill="currentColor" aria-hidden="true" />}
            </button>
          )}
          {has("next") && (
            <button type="button" className="round-btn" title="Next" aria-label="Next" onClick={() => send("next")}>
              <SkipForward size={16} fill="currentColor" aria-hidden="true" />
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
