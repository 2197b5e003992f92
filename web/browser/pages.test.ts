import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../shared/defaults";
import type { Settings } from "../shared/types";
import { start_asset_server, type AssetServer } from "./asset_server";
import { open_browser, open_page, type Browser, type LoadedPage } from "./chromium";
import { ISLAND_REPLIES } from "./island_replies";
import type { StubConfig } from "./stub_bridge.js";

const STORED: Settings = {
  ...DEFAULT_SETTINGS,
  theme: "frost",
  accent: "#FFCC00",
  size: "large",
  top_offset: 12,
  appearance: { ...DEFAULT_SETTINGS.appearance!, glass_opacity: 60, grain: "fine", grain_strength: 50 },
};

function replies(overrides: StubConfig["replies"] = {}): StubConfig {
  return {
    replies: {
      ...ISLAND_REPLIES,
      get_settings: { ok: STORED },
      settings_glass: { ok: true },
      get_focus_status: { ok: { session: null, focused_today_ms: 0, sessions_today: 0 } },
      ...overrides,
    },
  };
}

let server: AssetServer;
let browser: Browser;

beforeAll(async () => {
  server = await start_asset_server();
  browser = await open_browser();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function root_state(loaded: LoadedPage) {
  return loaded.page.evaluate(() => {
    const root = document.documentElement;
    const variable = (name: string) => root.style.getPropertyValue(name);
    return {
      theme: root.getAttribute("data-theme"),
      shape: root.getAttribute("data-shape"),
      grain: root.getAttribute("data-grain"),
      clear: root.hasAttribute("data-clear"),
      glow: root.hasAttribute("data-glow"),
      glass: root.classList.contains("glass"),
      accent_soft: variable("--accent-soft"),
      on_accent: variable("--on-accent"),
      scale: variable("--scale"),
      top_offset: variable("--top-offset"),
      user_fill: variable("--user-fill"),
      grain_o: variable("--grain-o"),
      rendered: (document.getElementById("root")?.childElementCount ?? 0) > 0,
    };
  });
}

// Nothing may be blocked by the policy, logged as an error or fail to load.
async function expect_clean(loaded: LoadedPage, expected_console_errors: string[] = []) {
  expect(await loaded.violations()).toEqual([]);
  expect(loaded.console_errors).toEqual(expected_console_errors);
  expect(loaded.page_errors).toEqual([]);
  expect(loaded.failed_requests).toEqual([]);
}

async function wait_for_call(loaded: LoadedPage, command: string) {
  await expect.poll(async () => (await loaded.calls()).some((c) => c.command === command)).toBe(true);
}

const THEMED_PAGES = [
  { path: "/", title: "Pivra Island", glass: false },
  { path: "/settings", title: "Pivra Settings", glass: true },
  { path: "/tray.html", title: "Pivra", glass: true },
];

describe("pages under their real policy", () => {
  it.each(THEMED_PAGES)("$path mounts, reads the settings and themes the root", async ({ path, title, glass }) => {
    const loaded = await open_page(browser, server.origin + path, replies());
    const response = await loaded.page.request.get(server.origin + path);
    expect(response.headers()["content-security-policy"]).toContain("script-src 'self' 'sha256-");
    await expect.poll(async () => (await root_state(loaded)).theme).toBe("frost");
    expect(await loaded.page.title()).toBe(title);
    expect(await root_state(loaded)).toEqual({
      theme: "frost",
      shape: "pill",
      grain: "fine",
      clear: true,
      glow: false,
      glass,
      accent_soft: "rgba(255, 204, 0, 0.22)",
      on_accent: "#15151a",
      scale: "1.15",
      top_offset: "12px",
      user_fill: "0.6",
      grain_o: "0.18",
      rendered: true,
    });
    const commands = (await loaded.calls()).map((c) => c.command);
    expect(commands.filter((c) => c === "get_settings")).toHaveLength(1);
    expect(commands).toContain("event:listen");
    expect(commands.includes("settings_glass")).toBe(glass);
    await expect_clean(loaded);
    await loaded.close();
  });

  it.each(THEMED_PAGES)("$path follows settings-changed", async ({ path }) => {
    const loaded = await open_page(browser, server.origin + path, replies());
    await expect.poll(async () => (await root_state(loaded)).theme).toBe("frost");
    const { appearance: _, ...without_appearance } = { ...STORED, theme: "neon", accent: "#8b7bff", size: "small" };
    await loaded.emit("settings-changed", without_appearance);
    const state = await root_state(loaded);
    expect(state).toMatchObject({
      theme: "neon",
      grain: "off",
      clear: false,
      accent_soft: "rgba(139, 123, 255, 0.22)",
      on_accent: "#fff",
      scale: "0.9",
      user_fill: "",
      grain_o: "",
    });
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the settings page shows the record it was last sent", async () => {
    const loaded = await open_page(browser, server.origin + "/settings.html", replies());
    await loaded.page.locator('.nav-entry[data-section="appearance"]').click();
    const current_card = () => loaded.page.locator(".theme-card[aria-pressed=true]").allTextContents();
    await expect.poll(current_card).toEqual(["Frost"]);
    await loaded.emit("settings-changed", { ...STORED, theme: "aurora" });
    await expect.poll(current_card).toEqual(["Aurora"]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a page whose get_settings fails keeps its defaults and logs the sentence", async () => {
    const loaded = await open_page(
      browser,
      server.origin + "/",
      replies({ get_settings: { error: "the settings could not be read" }, settings_glass: { error: "no glass here" } }),
    );
    await wait_for_call(loaded, "get_settings");
    await expect.poll(() => loaded.console_errors.length).toBe(1);
    const state = await root_state(loaded);
    expect(state).toMatchObject({ theme: "midnight", on_accent: "#fff", scale: "1", rendered: true });
    await expect_clean(loaded, ["get_settings failed: the settings could not be read"]);
    await loaded.close();
  });

  it("the settings page stays opaque when the glass check fails, silently", async () => {
    const loaded = await open_page(browser, server.origin + "/settings.html", replies({ settings_glass: { error: "no" } }));
    await wait_for_call(loaded, "settings_glass");
    await expect.poll(async () => (await root_state(loaded)).theme).toBe("frost");
    expect((await root_state(loaded)).glass).toBe(false);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the tray panel sizes its own window", async () => {
    const loaded = await open_page(browser, server.origin + "/tray.html", replies());
    await wait_for_call(loaded, "window:set_size");
    const sizes = (await loaded.calls()).filter((c) => c.command === "window:set_size").map((c) => c.args);
    expect(sizes[0].width).toBe(268);
    expect(sizes[0].height).toBeGreaterThan(0);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the drawing overlay mounts without the runtime", async () => {
    const loaded = await open_page(browser, server.origin + "/draw.html", replies({ draw_ready: { ok: null } }));
    await expect.poll(() => loaded.page.locator(".draw-sheet").count()).toBe(1);
    expect(await loaded.page.title()).toBe("Pivra Draw");
    await expect.poll(async () => (await loaded.calls()).map((c) => c.command).sort()).toEqual(["draw_ready", "event:listen"]);
    expect(await loaded.page.evaluate(() => document.documentElement.hasAttribute("data-theme"))).toBe(false);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the policy really blocks a script the page did not ship", async () => {
    const loaded = await open_page(browser, server.origin + "/", replies());
    await expect.poll(async () => (await root_state(loaded)).rendered).toBe(true);
    await loaded.page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.__injected__ = true;";
      document.head.append(script);
    });
    await expect.poll(async () => (await loaded.violations()).length).toBe(1);
    expect((await loaded.violations())[0].directive).toBe("script-src-elem");
    expect(await loaded.page.evaluate(() => "__injected__" in window)).toBe(false);
    await loaded.close();
  });
});
