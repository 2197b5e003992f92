import { useState } from "react";
import { X } from "lucide-react";
import { LeadingIcon, ProgressBar, TrailingInfo } from "./card_parts";
import { card_kind, opens_reply_box } from "./card_rules";
import { invoke } from "../shared/bridge";
import { invoke_logged } from "../shared/invoke_logged";
import type { Activity, LyricLine } from "./island_types";
import { LevelCard } from "./LevelCard";
import { MediaCard } from "./MediaCard";
import { press_arguments } from "./card_press";
import { MemoCard } from "./MemoCard";
import { question_key, use_settling } from "./question_guard";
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

// The refusal of a press (the card changed since it was rendered) goes under the card. The card
// itself changes when the next activity list arrives.
function GenericCard({ activity }: { activity: Activity }) {
  const replying = use_open_reply() === activity.id;
  const actions = activity.actions ?? [];
  const settling = use_settling(activity.id, question_key(activity));
  const [refusal, set_refusal] = useState<string | null>(null);
  const press = (action_id: string) => {
    if (settling) return;
    set_refusal(null);
    if (opens_reply_box(activity, action_id)) open_reply(activity.id);
    else invoke("invoke_action", press_arguments(activity, action_id)).catch((sentence) => set_refusal(String(sentence)));
  };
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
                  aria-disabled={settling || undefined}
                  onClick={() => press(action.id)}
                >
                  {action.label}
                </button>
              ))}
            </div>
          )
        )}
        {refusal && (
          <div className="card-refusal" role="status">
            {refusal}
          </div>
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
