import { X } from "lucide-react";
import { LeadingIcon, ProgressBar, TrailingInfo } from "./card_parts";
import { card_kind, opens_reply_box } from "./card_rules";
import { invoke_logged } from "../shared/invoke_logged";
import type { Activity, LyricLine } from "./island_types";
import { LevelCard } from "./LevelCard";
import { MediaCard } from "./MediaCard";
import { MemoCard } from "./MemoCard";
import { ReplyBox } from "./ReplyBox";
import { open_reply, use_open_reply } from "./typing_holds";

interface Props {
  activity: Activity;
  lyrics: LyricLine[] | null;
}

export function ActivityCard({ activity, lyrics }: Props) {
  switch (card_kind(activity)) {
    case "media":
      return <MediaCard activity={activity} lyrics={lyrics} />;
    case "level":
      return <LevelCard activity={activity} />;
    case "memo":
      return <MemoCard activity={activity} />;
    case "generic":
      return <GenericCard activity={activity} />;
  }
}

// Presses go to the native side only; the card changes when the next activity list arrives.
function press(activity: Activity, action_id: string) {
  if (opens_reply_box(activity, action_id)) open_reply(activity.id);
  else invoke_logged("invoke_action", { activityId: activity.id, actionId: action_id });
}

function GenericCard({ activity }: { activity: Activity }) {
  const replying = use_open_reply() === activity.id;
  const actions = activity.actions ?? [];
  return (
    <div className={`card state-${activity.state} tpl-${activity.template}`}>
      <LeadingIcon activity={activity} size={36} />
      <div className="card-body">
        <div className="card-head">
          <span className="card-title">{activity.title}</span>
          <TrailingInfo activity={activity} compact={false} />
        </div>
        {activity.subtitle ? <div className="card-sub">{activity.subtitle}</div> : null}
        {activity.template === "progress" && <ProgressBar value={activity.progress} />}
        {replying ? (
          <ReplyBox activity={activity} />
        ) : (
          actions.length > 0 && (
            <div className="card-actions">
              {actions.map((action, i) => (
                <button
                  key={action.id}
                  type="button"
                  className={`btn${i === 0 ? " primary" : ""}`}
                  onClick={() => press(activity, action.id)}
                >
                  {action.label}
                </button>
              ))}
            </div>
          )
        )}
      </div>
      <button
        type="button"
        className="card-dismiss"
        title="Dismiss"
        aria-label="Dismiss"
        onClick={() => invoke_logged("dismiss_activity", { id: activity.id })}
      >
        <X size={12} strokeWidth={2.4} aria-hidden="true" />
      </button>
    </div>
  );
}
