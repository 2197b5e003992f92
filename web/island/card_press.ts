// A press names the card as the page rendered it (its revision): the native side refuses it when
// the card has changed since, so it never answers a question the person did not see.
import type { Activity } from "./island_types";

export function press_arguments(activity: Activity, action_id: string): Record<string, unknown> {
  const args: Record<string, unknown> = { activityId: activity.id, actionId: action_id };
  if (activity.revision !== undefined) args.revision = activity.revision;
  return args;
}
