// The island's clocks: each renders on its own once a minute, so the rest of the island stands
// still while only the time moves.
import { format_clock } from "../shared/format";
import { MINUTE_CLOCK, use_ticking_now } from "../shared/hooks";

export function ClockText({ use_24h }: { use_24h: boolean }) {
  const now = use_ticking_now(MINUTE_CLOCK);
  return <span className="idle-clock nums">{format_clock(new Date(now), use_24h)}</span>;
}

// The expanded header's date and time; the date turns at midnight, a minute boundary.
export function DateAndClock({ use_24h }: { use_24h: boolean }) {
  const date = new Date(use_ticking_now(MINUTE_CLOCK));
  return (
    <span>
      {date.toLocaleDateString(undefined, { weekday: "short", day: "numeric", month: "short" })}
      {" · "}
      <span className="nums">{format_clock(date, use_24h)}</span>
    </span>
  );
}
