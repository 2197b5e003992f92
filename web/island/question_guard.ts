// A card's buttons hold still for a moment after its question changed (title, subtitle, state,
// buttons, or the card posted anew), so a click aimed at the question before cannot land on the
// new one.
import { useEffect, useState } from "react";
import type { Activity } from "./island_types";

export const QUESTION_SETTLE_MS = 500;

// What the person is being asked: a change of progress or of a time leaves it as it is.
export function question_key(activity: Activity): string {
  return JSON.stringify([
    activity.revision ?? null,
    activity.title,
    activity.subtitle ?? null,
    activity.state,
    activity.actions ?? [],
  ]);
}

// True while the question `key` has been shown for less than QUESTION_SETTLE_MS (a card that
// has just appeared included); the component renders again when that time is over.
export function use_settling(key: string): boolean {
  const [shown, set_shown] = useState(() => ({ key, at: performance.now() }));
  const [settled, set_settled] = useState<typeof shown | null>(null);
  const current = shown.key === key ? shown : { key, at: performance.now() };
  if (current !== shown) set_shown(current);
  useEffect(() => {
    const timer = setTimeout(() => set_settled(current), QUESTION_SETTLE_MS - (performance.now() - current.at));
    return () => clearTimeout(timer);
  }, [current]);
  return settled !== current;
}
