// Runs a poll at once and then every period, while the view is mounted and its window is shown:
// a hidden settings window reports the document hidden, and the poll waits until it is shown
// again (then asks at once).
import { useEffect, useRef } from "react";

export function use_poll_while_shown(poll: () => void, period_ms: number): void {
  const latest = useRef(poll);
  latest.current = poll;
  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | undefined;
    const start = () => {
      if (timer !== undefined) return;
      latest.current();
      timer = setInterval(() => latest.current(), period_ms);
    };
    const stop = () => {
      clearInterval(timer);
      timer = undefined;
    };
    const follow = () => (document.visibilityState === "hidden" ? stop() : start());
    follow();
    document.addEventListener("visibilitychange", follow);
    return () => {
      document.removeEventListener("visibilitychange", follow);
      stop();
    };
  }, [period_ms]);
}
