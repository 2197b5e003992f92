// A card's buttons hold still for a moment after its question changed (title, subtitle, state,
// buttons, or the card posted anew) or it first appeared, so a click aimed at the question before
// cannot land on the new one.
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

// When the page first rendered each card's current question, by card id: a card rendered again
// (the island expanding shows its cards anew) keeps the time its question was first shown. Only
// the latest cards are remembered.
const shown_at = new Map<string, { key: string; at: number }>();
const REMEMBERED_CARDS = 256;

function question_shown_at(id: string, key: string): number {
  const known = shown_at.get(id);
  if (known && known.key === key) return known.at;
  shown_at.delete(id);
  const at = performance.now();
  shown_at.set(id, { key, at });
  if (shown_at.size > REMEMBERED_CARDS) shown_at.delete(shown_at.keys().next().value!);
  return at;
}

// True while card `id` has shown its question `key` for less than QUESTION_SETTLE_MS; the
// component renders again when that time is over.
export function use_settling(id: string, key: string): boolean {
  const at = question_shown_at(id, key);
  const [settled, set_settled] = useState<number | null>(null);
  useEffect(() => {
    const left = QUESTION_SETTLE_MS - (performance.now() - at);
    if (left <= 0) return;
    const timer = setTimeout(() => set_settled(at), left);
    return () => clearTimeout(timer);
  }, [at]);
  return settled !== at && performance.now() - at < QUESTION_SETTLE_MS;
}
