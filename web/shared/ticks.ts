// When a time shown on a page next changes. A text that changes every `period` ms counted from
// `anchor` (a clock: every minute from the epoch; a countdown: every second towards its end)
// needs one render at each of those instants and none between them.

export interface TickPlan {
  period: number;
  anchor: number;
  // The first change: elapsed time stands at 0:00 until a second after its start.
  since?: number;
  // The last change: a countdown stands still once it has ended.
  until?: number;
}

export const MINUTE_CLOCK: TickPlan = { period: 60_000, anchor: 0 };

// Elapsed time counted from `start`.
export function elapsed_seconds(start: number): TickPlan {
  return { period: 1000, anchor: start, since: start + 1000 };
}

// A countdown to `end`.
export function countdown_seconds(end: number): TickPlan {
  return { period: 1000, anchor: end, until: end };
}

// The first change after `now`, or null when there is none left.
export function next_tick(now: number, plan: TickPlan): number | null {
  const until = plan.until ?? Infinity;
  if (!(plan.period > 0) || !Number.isFinite(plan.anchor) || now >= until) return null;
  if (plan.since !== undefined && now < plan.since) return Math.min(plan.since, until);
  const next = plan.anchor + (Math.floor((now - plan.anchor) / plan.period) + 1) * plan.period;
  return Math.min(next, until);
}
