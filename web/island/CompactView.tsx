import { media_position } from "../shared/format";
import { use_ticking_now } from "../shared/hooks";
import { LeadingIcon, ProgressBar, TrailingInfo } from "./card_parts";
import { EnteringLine, use_opened } from "./EnteringLine";
import { media_tick_plan } from "./card_rules";
import type { Activity, LyricLine } from "./island_types";
import { lyric_at } from "./lyrics";

export function current_lyric(activity: Activity, now: number, lyrics: LyricLine[] | null) {
  if (!lyrics || !activity.media) return null;
  const position = media_position(activity.media, activity.updated_at, now);
  if (position === null) return null;
  return lyric_at(lyrics, position);
}

interface Props {
  activity: Activity;
  others: number;
  lyrics: LyricLine[] | null;
}

export function CompactView({ activity, others, lyrics }: Props) {
  // Only a playing track with lyrics changes its row as time passes.
  const now = use_ticking_now(activity.template === "media" && lyrics ? media_tick_plan(activity) : null);
  const opened = use_opened();
  if (activity.template === "level") {
    return (
      <div className={`compact compact-level state-${activity.state}`}>
        <LeadingIcon activity={activity} size={22} />
        <ProgressBar value={activity.progress} extra="compact-bar" />
        <span className="trailing trailing-text">{activity.subtitle ?? ""}</span>
      </div>
    );
  }
  const media = activity.template === "media";
  const line = media && activity.media?.playing ? current_lyric(activity, now, lyrics) : null;
  const lyric = line && line.current !== "" ? line.current : null;
  return (
    <div className={`compact state-${activity.state} tpl-${activity.template}`}>
      <LeadingIcon activity={activity} size={media ? 24 : 22} />
      {lyric === null ? (
        <span className="compact-title">{activity.title}</span>
      ) : (
        <EnteringLine key={lyric} className="compact-title compact-lyric" enter={opened}>
          {lyric}
        </EnteringLine>
      )}
      <TrailingInfo activity={activity} compact />
      {others > 0 && <span className="badge">+{others}</span>}
    </div>
  );
}
