// The tray icon's menu: a header with the focus status, one row per choice, each sending its
// word to the application, which hides the panel and acts.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import {
  BellRing,
  ChartColumn,
  Compass,
  Power,
  Send,
  SlidersHorizontal,
  Sparkles,
  Square,
  Target,
  type LucideIcon,
} from "lucide-react";
import { current_window, DEFAULT_PHONE_LIVE, invoke, use_event, use_now, use_page_visible, use_settings } from "../shared/hooks";
import { invoke_logged } from "../shared/invoke_logged";
import type { FocusStatus, PhoneLive } from "../shared/types";
import {
  next_row_index,
  TRAY_PANEL_WIDTH,
  tray_rows,
  tray_status_line,
  type TrayAction,
  type TrayIcon,
  type TrayRow,
} from "./tray_rows";

const ICONS: Record<TrayIcon, LucideIcon> = {
  stop: Square,
  target: Target,
  chart: ChartColumn,
  bell: BellRing,
  send: Send,
  sliders: SlidersHorizontal,
  sparkles: Sparkles,
  compass: Compass,
  power: Power,
};

export function send_tray_action(action: TrayAction): void {
  invoke_logged("tray_menu_action", { action });
}

// The window is as wide as the panel and as tall as its menu, again whenever the menu's size
// changes; a refused resize leaves the window as it was.
function use_fit_tray_window(menu: RefObject<HTMLDivElement | null>) {
  useLayoutEffect(() => {
    const element = menu.current;
    if (!element) return;
    // The layout height: the opening animation's scale must not shrink the window.
    const fit = () => {
      current_window.setSize(TRAY_PANEL_WIDTH, Math.ceil(parseFloat(getComputedStyle(element).height))).catch(() => {});
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, [menu]);
}

function on_menu_key(event: KeyboardEvent<HTMLDivElement>) {
  if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
  event.preventDefault();
  const items = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="menuitem"]')];
  const index = items.indexOf(document.activeElement as HTMLElement);
  if (index < 0 || items.length === 0) return;
  items[next_row_index(index, event.key === "ArrowDown" ? 1 : -1, items.length)].focus();
}

// Escape closes the panel wherever the focus is: each showing rebuilds the menu without a row focused.
function use_escape_closes_panel() {
  useEffect(() => {
    const on_key = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") send_tray_action("close");
    };
    document.addEventListener("keydown", on_key);
    return () => document.removeEventListener("keydown", on_key);
  }, []);
}

function TrayMenu({ rows, status, live }: { rows: TrayRow[]; status: string; live: boolean }) {
  const menu = useRef<HTMLDivElement>(null);
  use_fit_tray_window(menu);
  use_escape_closes_panel();
  return (
    <div className="menu" role="menu" ref={menu} onKeyDown={on_menu_key}>
      <div className="menu-head">
        <span className={live ? "brand-pill live" : "brand-pill"} aria-hidden="true" />
        <div className="menu-head-text">
          <div className="menu-title">Pivra</div>
          <div className="menu-sub">{status}</div>
        </div>
      </div>
      {rows.map((row, i) => {
        if (row.kind === "separator") return <div key={`sep-${i}`} className="sep" role="separator" />;
        const Icon = ICONS[row.icon];
        return (
          <button
            key={row.action}
            type="button"
            className={row.danger ? "item danger" : "item"}
            role="menuitem"
            onClick={() => send_tray_action(row.action)}
          >
            <Icon size={15} aria-hidden="true" />
            <span className="item-label">{row.label}</span>
            {row.hint !== undefined && <span className="item-hint">{row.hint}</span>}
          </button>
        );
      })}
    </div>
  );
}

export function TrayPanel() {
  const [settings] = use_settings();
  const [focus, set_focus] = useState<FocusStatus | null>(null);
  const [phone, set_phone] = useState<PhoneLive>(DEFAULT_PHONE_LIVE);
  const [shown_count, set_shown_count] = useState(0);

  const refresh_focus = useCallback(() => {
    invoke<FocusStatus>("get_focus_status").then(set_focus, (sentence) =>
      console.error(`get_focus_status failed: ${sentence}`),
    );
  }, []);
  const refresh = useCallback(() => {
    refresh_focus();
    invoke<PhoneLive>("get_phone_live").then(set_phone, (sentence) =>
      console.error(`get_phone_live failed: ${sentence}`),
    );
  }, [refresh_focus]);
  useEffect(refresh, [refresh]);
  use_event<PhoneLive>("phone-live", set_phone);
  // The phone has its own event; a change of the cards can only be a focus session starting or
  // ending. A hidden panel asks nothing: each showing asks both afresh.
  use_event("activities", () => {
    if (document.visibilityState !== "hidden") refresh_focus();
  });
  use_event("tray-menu-shown", () => {
    refresh();
    set_shown_count((n) => n + 1);
  });

  const session = focus?.session ?? null;
  const window_shown = use_page_visible();
  const now = use_now(session !== null && window_shown, 1000);
  return (
    <TrayMenu
      key={shown_count}
      rows={tray_rows(focus, phone, settings.focus.focus_minutes)}
      status={tray_status_line(focus, now)}
      live={session !== null}
    />
  );
}
