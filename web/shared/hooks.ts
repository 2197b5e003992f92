// The page runtime shared by the island, settings and tray pages.
import { useEffect, useReducer, useState, useSyncExternalStore } from "react";
import { flushSync } from "react-dom";
import { follow_event } from "./follow_event";
import { create_settings_store } from "./settings_store";
import { at_or_after } from "./stepped_motion";
import { next_tick, type TickPlan } from "./ticks";
import { apply_theme } from "./theme";
import type { Settings } from "./types";
import "./runtime.css";

export { SlidersHorizontal, Sparkles, Target } from "lucide-react";
export { invoke, listen, current_window } from "./bridge";
export { DEFAULT_APPEARANCE, DEFAULT_PHONE_LIVE, DEFAULT_SETTINGS, SIZE_SCALE, THEME_GLASS_FILL } from "./defaults";
export * from "./format";
export * from "./motion_presets";
export * from "./theme";
export * from "./ticks";
export type * from "./types";

// The page's one copy of the settings. A page that wants more than the defaults of connect
// (the settings page retries a failed get_settings) connects it before its first render.
export const page_settings = create_settings_store((settings) => apply_theme(settings));

export function use_settings(): [Settings, (next: Settings) => void] {
  const settings = useSyncExternalStore(page_settings.subscribe, page_settings.get);
  useEffect(() => {
    void page_settings.connect();
  }, []);
  return [settings, page_settings.set];
}

// Whether the copy holds a record from the application yet.
export function use_settings_loaded(): boolean {
  return useSyncExternalStore(page_settings.subscribe, page_settings.loaded);
}

// The handler in force is the one given when subscribing: pass state setters or other
// stable functions. A view torn down before the subscription completes never hears an event.
export function use_event<T = unknown>(event: string, handler: (payload: T) => void): void {
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => follow_event(event, handler), [event]);
}

// The time, renewed every `period_ms` while `active`.
export function use_now(active: boolean, period_ms = 1000): number {
  const [now, set_now] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    set_now(Date.now());
    const timer = setInterval(() => set_now(Date.now()), period_ms);
    return () => clearInterval(timer);
  }, [active, period_ms]);
  return now;
}

// Whether the page is on screen: a hidden window's page is told so by the web view.
function subscribe_visibility(changed: () => void): () => void {
  document.addEventListener("visibilitychange", changed);
  return () => document.removeEventListener("visibilitychange", changed);
}

export function use_page_visible(): boolean {
  return useSyncExternalStore(subscribe_visibility, () => document.visibilityState !== "hidden");
}

// The time for a view that shows it: the view renders again when the shown text changes (`plan`,
// see ticks.ts; while a motion runs, on its first step after that), never between, and not at
// all while the page is hidden; it catches up when the page is shown again. No plan: the time of
// the render, with no ticks.
export function use_ticking_now(plan: TickPlan | null): number {
  const [, tick] = useReducer((n: number) => n + 1, 0);
  const visible = use_page_visible();
  const period = plan?.period;
  const anchor = plan?.anchor;
  const since = plan?.since;
  const until = plan?.until;
  useEffect(() => {
    if (period === undefined || anchor === undefined || !visible) return;
    let cancel: (() => void) | undefined;
    const arm = () => {
      const next = next_tick(Date.now(), { period, anchor, since, until });
      if (next === null) return;
      // With a motion running, on its next step, rendered at once: one redraw for both.
      cancel = at_or_after(next, () => {
        flushSync(tick);
        arm();
      });
    };
    arm();
    return () => cancel?.();
  }, [period, anchor, since, until, visible]);
  return Date.now();
}
