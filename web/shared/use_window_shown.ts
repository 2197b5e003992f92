// Whether the page's window is shown: a hidden window reports its document hidden. Clocks that
// only move what is on screen run while this is true.
import { useSyncExternalStore } from "react";

function subscribe(changed: () => void): () => void {
  document.addEventListener("visibilitychange", changed);
  return () => document.removeEventListener("visibilitychange", changed);
}

export function use_window_shown(): boolean {
  return useSyncExternalStore(subscribe, () => document.visibilityState !== "hidden");
}
