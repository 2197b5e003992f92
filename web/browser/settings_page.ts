// The settings page in chromium under its real policy, with the stub bridge standing in for the
// application: what the page tests of every section share.
import { afterAll, beforeAll, expect } from "vitest";
import type { Locator, Page } from "playwright-core";
import { DEFAULT_SETTINGS } from "../shared/defaults";
import type { Settings } from "../shared/types";
import { start_asset_server, type AssetServer } from "./asset_server";
import { open_browser, open_page, type Browser, type LoadedPage } from "./chromium";
import type { StubConfig } from "./stub_bridge.js";

let server: AssetServer;
let browser: Browser;

// One server and one browser for the tests of a file.
export function serve_settings_page() {
  beforeAll(async () => {
    server = await start_asset_server();
    browser = await open_browser();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
}

// Another page of the same server in the same browser.
export function open_served_page(path: string, config: StubConfig): Promise<LoadedPage> {
  return open_page(browser, server.origin + path, config);
}

export const GOOGLE = "https://calendar.google.com/calendar/ical/me/private-1/basic.ics";
export const ICLOUD = "webcal://p42-caldav.icloud.com/published/2/abc";

// Markup in texts from the application must stay text.
export const MARKUP = `<img src=x onerror="window.__injected__=1">`;

export const STORED: Settings = {
  ...DEFAULT_SETTINGS,
  theme: "frost",
  monitor: "DP-9",
  calendar: { links: [GOOGLE, ICLOUD], remind_minutes: 7 },
  focus: { ...DEFAULT_SETTINGS.focus, blocklist: ["chess", "news"] },
  weather: { enabled: true, place: `Paris ${MARKUP}`, latitude: 48.85, longitude: 2.35, fahrenheit: false },
  quiet_hours: { enabled: true, start: 1320, end: 420 },
  memo: { max_minutes: 7, keep: 25 },
};

export const HOTKEY = { shortcut: "Ctrl+Alt+N", active: true, paused: false, error: null };

export const REPLIES: StubConfig["replies"] = {
  get_settings: { ok: STORED },
  settings_glass: { ok: false },
  save_settings: { echo: "settings" },
  get_autostart: { ok: false },
  set_autostart: { echo: "enabled" },
  hotkey_status: { ok: HOTKEY },
  hotkey_pause: { ok: null },
  send_demo: { ok: null },
  describe_monitors: {
    ok: [
      { name: "\\\\.\\DISPLAY1", label: "DISPLAY1" },
      { name: "HDMI-1", label: "27-inch display · 2560×1440" },
      { name: MARKUP, label: MARKUP },
    ],
  },
  weather_search: { ok: [] },
  weather_refresh: { ok: null },
  calendar_status: { ok: { feeds: [], next: null } },
  calendar_refresh: { ok: null },
  // What the readers of the other sections answer when a test asks nothing more of them.
  get_focus_status: { ok: { session: null, focused_today_ms: 0, sessions_today: 0 } },
  get_usage: { ok: [] },
  get_week_compare: { ok: null },
  get_phone_status: { ok: { running: false, address: null, error: null, devices: [], pairing: null } },
  memo_folder: { ok: "/home/me/.config/Pivra/memos" },
  usage_folder: { ok: "/home/me/.config/Pivra/usage" },
  get_update_address: { ok: "https://updates.example.test" },
  get_api_details: { ok: { enabled: true, running: false, port: null, token: null, info_file: "/home/me/.config/Pivra/api.json" } },
  get_cli_status: { ok: { available: false, dir: null, on_path: false } },
  get_agents_status: {
    ok: { available: false, claude: false, settings_file: null, codex: false, codex_found: false, gemini: false, gemini_found: false },
  },
};

export interface Options {
  settings?: Settings;
  replies?: StubConfig["replies"];
  clock_browser?: Browser;
  prepare?: (page: Page) => Promise<void>;
}

export async function open_settings(options: Options = {}): Promise<LoadedPage> {
  const config: StubConfig = {
    replies: { ...REPLIES, get_settings: { ok: options.settings ?? STORED }, ...options.replies },
  };
  const loaded = await open_page(options.clock_browser ?? browser, server.origin + "/settings.html", config, async (page) => {
    await page.setViewportSize({ width: 820, height: 600 });
    await options.prepare?.(page);
  });
  await expect.poll(() => loaded.page.locator(".settings-page").count()).toBe(1);
  return loaded;
}

export async function when_loaded(loaded: LoadedPage) {
  await expect.poll(() => loaded.page.locator(".section-view:not([disabled])").count()).toBe(1);
}

export async function expect_clean(loaded: LoadedPage, console_errors: string[] = []) {
  expect(await loaded.violations()).toEqual([]);
  expect(loaded.console_errors).toEqual(console_errors);
  expect(loaded.page_errors).toEqual([]);
  expect(loaded.failed_requests).toEqual([]);
  expect(await loaded.page.evaluate(() => "__injected__" in window)).toBe(false);
}

export async function calls_of(loaded: LoadedPage, command: string) {
  return (await loaded.calls()).filter((c) => c.command === command).map((c) => c.args);
}

export async function saves(loaded: LoadedPage): Promise<Settings[]> {
  return (await calls_of(loaded, "save_settings")).map((args) => args.settings as Settings);
}

export function go(loaded: LoadedPage, section: string) {
  return loaded.page.locator(`.nav-entry[data-section="${section}"]`).click();
}

export function row(loaded: LoadedPage, label: string): Locator {
  const exact = new RegExp(`^${label.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`);
  return loaded.page.locator(".settings-row", { has: loaded.page.locator(".row-label", { hasText: exact }) });
}

export function hint(loaded: LoadedPage, label: string) {
  return row(loaded, label).locator(".row-hint").textContent();
}

export function banner(loaded: LoadedPage) {
  return loaded.page.locator(".save-banner").allTextContents();
}

// What a shown or hidden settings window reports to its page.
export function set_visibility(loaded: LoadedPage, state: "hidden" | "visible") {
  return loaded.page.evaluate((s) => {
    Object.defineProperty(document, "visibilityState", { value: s, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, state);
}

// Lets the page finish the work its components queued (the fake clock leaves message
// channels alone, which the component runtime schedules its renders with).
export async function settle(page: Page) {
  for (let i = 0; i < 2; i++) {
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve();
          channel.port2.postMessage(null);
        }),
    );
  }
}

export async function with_clock(run: (clock_browser: Browser) => Promise<void>) {
  const clock_browser = await open_browser();
  try {
    await run(clock_browser);
  } finally {
    await clock_browser.close();
  }
}
