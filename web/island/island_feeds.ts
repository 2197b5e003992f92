// The native states the island shows: each asked once at mount, then replaced by every event.
// The activity list also runs the peek rule, with the settings and Quiet of that moment.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../shared/bridge";
import { DEFAULT_PHONE_LIVE } from "../shared/defaults";
import { use_event } from "../shared/hooks";
import type { PhoneLive, Settings } from "../shared/types";
import { pick_peek_activity } from "./island_mode";
import {
  EMPTY_SYSTEM_STATUS,
  EMPTY_TOOLS_STATUS,
  type Activity,
  type BluetoothDevice,
  type ClipList,
  type IslandTab,
  type ShelfItem,
  type SystemStatus,
  type ToolsStatus,
} from "./island_types";

export interface IslandFeeds {
  activities: Activity[];
  system: SystemStatus;
  tools: ToolsStatus;
  devices: BluetoothDevice[];
  phone: PhoneLive;
  clipboard: ClipList["items"];
  shelf: ShelfItem[];
  files_over: boolean;
  peek_id: string | null;
  clear_peek(): void;
}

function ask<T>(command: string, apply: (reply: T) => void): void {
  invoke<T>(command).then(apply, (sentence) => console.error(`${command} failed: ${sentence}`));
}

export function use_island_feeds(settings: Settings, select_tab: (tab: IslandTab) => void): IslandFeeds {
  const [activities, set_activities] = useState<Activity[]>([]);
  const previous = useRef<Activity[]>([]);
  const [system, set_system] = useState<SystemStatus>(EMPTY_SYSTEM_STATUS);
  const [tools, set_tools] = useState<ToolsStatus>(EMPTY_TOOLS_STATUS);
  const [devices, set_devices] = useState<BluetoothDevice[]>([]);
  const [phone, set_phone] = useState<PhoneLive>(DEFAULT_PHONE_LIVE);
  const [clipboard, set_clipboard] = useState<ClipList["items"]>([]);
  const [shelf, set_shelf] = useState<ShelfItem[]>([]);
  const [files_over, set_files_over] = useState(false);
  const [peek_id, set_peek_id] = useState<string | null>(null);

  // Event handlers are bound once, so they read the moment's settings and Quiet through refs.
  const moment = useRef({ settings, tools });
  moment.current = { settings, tools };

  useEffect(() => {
    // The reply replaces both lists whenever it lands, and never peeks.
    ask<Activity[]>("list_activities", (list) => {
      previous.current = list;
      set_activities(list);
    });
    ask("get_system_status", set_system);
    ask("get_shelf", set_shelf);
    ask("get_tools", set_tools);
    ask("get_bluetooth", set_devices);
    ask("get_phone_live", set_phone);
  }, []);

  const clipboard_on = settings.features.clipboard;
  useEffect(() => {
    if (clipboard_on) ask<ClipList>("get_clipboard", (reply) => set_clipboard(reply?.items ?? []));
  }, [clipboard_on]);

  const on_activities = useCallback((next: Activity[]) => {
    const id = pick_peek_activity(previous.current, next);
    const { settings: s, tools: t } = moment.current;
    if (id !== null && s.peek_new_activities && !t.dnd) set_peek_id(id);
    previous.current = next;
    set_activities(next);
  }, []);
  const on_clipboard = useCallback((payload: ClipList) => set_clipboard(payload?.items ?? []), []);
  const on_shelf_drag = useCallback(
    (over: boolean) => {
      set_files_over(over === true);
      if (over === true) select_tab("shelf");
    },
    [select_tab],
  );

  use_event("activities", on_activities);
  use_event("system-status", set_system);
  use_event("tools", set_tools);
  use_event("bluetooth", set_devices);
  use_event("phone-live", set_phone);
  use_event("clipboard", on_clipboard);
  use_event("shelf", set_shelf);
  use_event("shelf-drag", on_shelf_drag);

  const clear_peek = useCallback(() => set_peek_id(null), []);
  return {
    activities,
    system,
    tools,
    devices,
    phone,
    clipboard: clipboard_on ? clipboard : [],
    shelf,
    files_over,
    peek_id,
    clear_peek,
  };
}

// A peek ends PEEK_MS after it was set; the same id again keeps the running count.
export function use_peek_timer(peek_id: string | null, clear_peek: () => void, peek_ms: number): void {
  useEffect(() => {
    if (peek_id === null) return;
    const timer = setTimeout(clear_peek, peek_ms);
    return () => clearTimeout(timer);
  }, [peek_id, clear_peek, peek_ms]);
}
