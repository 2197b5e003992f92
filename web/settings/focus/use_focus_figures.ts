// The focus coach's figures while the Focus section is shown: asked at once, every 30 s and on
// every change of the island's activities (a session starting or ending shows there), but only
// while the window is shown; showing it again asks at once.
import { useCallback } from "react";
import { use_event } from "../../shared/hooks";
import { use_native_value } from "../use_native_value";
import { use_poll_while_shown } from "../use_poll_while_shown";
import type { DayUsage, FocusStatus, WeekCompare } from "./focus_texts";

const RELOAD_MS = 30_000;
const WEEK = { days: 7 };

export interface FocusFigures {
  status: FocusStatus | null;
  // The last seven days, oldest first, today last.
  week: DayUsage[];
  compare: WeekCompare | null;
  reload(): void;
}

export function use_focus_figures(): FocusFigures {
  const status = use_native_value<FocusStatus | null>("get_focus_status", null);
  const week = use_native_value<DayUsage[]>("get_usage", [], WEEK);
  const compare = use_native_value<WeekCompare | null>("get_week_compare", null);
  const { ask: ask_status } = status;
  const { ask: ask_week } = week;
  const { ask: ask_compare } = compare;
  const reload = useCallback(() => {
    ask_status();
    ask_week();
    ask_compare();
  }, [ask_status, ask_week, ask_compare]);

  use_poll_while_shown(reload, RELOAD_MS);
  use_event("activities", () => {
    if (document.visibilityState !== "hidden") reload();
  });

  return { status: status.value, week: week.value, compare: compare.value, reload };
}
