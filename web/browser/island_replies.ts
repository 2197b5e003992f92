// Canned replies of the island page's start-up getters: an application with nothing to show.
import type { StubConfig } from "./stub_bridge.js";

export const ISLAND_REPLIES: StubConfig["replies"] = {
  list_activities: { ok: [] },
  get_system_status: { ok: { battery: null, weather: null } },
  get_shelf: { ok: [] },
  get_tools: { ok: { keep_awake: false, dnd: false, picking: false, snipping: false } },
  get_bluetooth: { ok: [] },
  get_phone_live: {
    ok: { connected: false, name: null, battery: null, ringing: false, can_ring: false, can_share: false, can_files: false },
  },
  get_clipboard: { ok: { items: [] } },
  notes_list: { ok: { notes: [], pinned: null } },
  memo_state: { ok: { recording: false, started_at: null, level: 0, max_ms: 0 } },
  island_typing: { ok: null },
  set_island_rect: { ok: null },
  get_cli_status: { ok: { available: true, dir: "/home/me/.local/lib/pivra/bin", on_path: true, command: "pivra" } },
};
