// The tray panel and the island's tour in chromium under their real policy, with the stub bridge
// standing in for the application: the words the rows send, the keys, the window fitting, and the
// tour from its invitation to its end.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { DEFAULT_PHONE_LIVE, DEFAULT_SETTINGS } from "../shared/defaults";
import { hover_delay } from "../shared/motion_presets";
import type { FocusStatus, PhoneLive, Settings } from "../shared/types";
import type { Activity } from "../island/island_types";
import { start_asset_server, type AssetServer } from "./asset_server";
import { open_browser, open_page, until_settled, until_timers_ran, type Browser, type LoadedPage } from "./chromium";
import { ISLAND_REPLIES } from "./island_replies";
import type { StubConfig } from "./stub_bridge.js";
import { cut_texts } from "./text_fit";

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

async function expect_clean(loaded: LoadedPage, console_errors: string[] = []) {
  expect(await loaded.violations()).toEqual([]);
  expect(loaded.console_errors).toEqual(console_errors);
  expect(loaded.page_errors).toEqual([]);
  expect(loaded.failed_requests).toEqual([]);
}

const commands = async (loaded: LoadedPage, name: string) =>
  (await loaded.calls()).filter((c) => c.command === name).map((c) => c.args);

const IDLE_FOCUS: FocusStatus = { session: null, focused_today_ms: 0, sessions_today: 0 };
const PHONE: PhoneLive = { ...DEFAULT_PHONE_LIVE, connected: true, name: "Pixel", can_ring: true, can_share: true };

async function open_tray(replies: StubConfig["replies"] = {}): Promise<LoadedPage> {
  const config: StubConfig = {
    replies: {
      get_settings: { ok: { ...DEFAULT_SETTINGS, focus: { ...DEFAULT_SETTINGS.focus, focus_minutes: 45 } } },
      settings_glass: { ok: false },
      get_focus_status: { ok: IDLE_FOCUS },
      get_phone_live: { ok: DEFAULT_PHONE_LIVE },
      tray_menu_action: { ok: null },
      ...replies,
    },
  };
  const loaded = await open_page(browser, server.origin + "/tray.html", config, (page) =>
    page.setViewportSize({ width: 268, height: 300 }),
  );
  await expect.poll(() => loaded.page.locator(".menu").count()).toBe(1);
  const following = () =>
    loaded.page.evaluate(() =>
      (window as unknown as { __pivra_stub__: { listener_count(e: string): number } }).__pivra_stub__.listener_count(
        "tray-menu-shown",
      ),
    );
  await expect.poll(following).toBe(1);
  return loaded;
}

const labels = (loaded: LoadedPage) => loaded.page.locator(".item .item-label").allTextContents();
const focused_label = (loaded: LoadedPage) =>
  loaded.page.evaluate(() => document.activeElement?.closest('[role="menuitem"]')?.querySelector(".item-label")?.textContent ?? null);

describe("tray panel", () => {
  it("every row sends its word; arrows wrap at both ends; Escape sends close", async () => {
    const loaded = await open_tray({ get_phone_live: { ok: PHONE } });
    await expect.poll(() => labels(loaded)).toEqual([
      "Start a focus session",
      "Today's screen time",
      "Ring my phone",
      "Send clipboard to phone",
      "Settings",
      "Show a demo activity",
      "Take the tour",
      "Quit Pivra",
    ]);
    // Every row is read whole in the panel's 268 px.
    expect(await cut_texts(loaded.page, ".item-label, .item-hint")).toEqual([]);
    expect(await loaded.page.locator(".item-hint").allTextContents()).toEqual(["45 min"]);
    expect(await loaded.page.locator('[role="separator"]').count()).toBe(2);
    expect(await loaded.page.locator(".menu-sub").textContent()).toBe("Ready when you are");

    const items = loaded.page.locator(".item");
    for (let i = 0; i < 8; i++) await items.nth(i).click();
    expect((await commands(loaded, "tray_menu_action")).map((a) => a.action)).toEqual([
      "focus_start",
      "summary",
      "phone_ring",
      "phone_send_clipboard",
      "settings",
      "demo",
      "tour",
      "quit",
    ]);

    // Clicked last, Quit has focus: down wraps to the first row, up wraps back.
    await loaded.page.keyboard.press("ArrowDown");
    expect(await focused_label(loaded)).toBe("Start a focus session");
    await loaded.page.keyboard.press("ArrowUp");
    expect(await focused_label(loaded)).toBe("Quit Pivra");
    await loaded.page.keyboard.press("ArrowUp");
    expect(await focused_label(loaded)).toBe("Take the tour");
    await loaded.page.keyboard.press("Escape");
    expect((await commands(loaded, "tray_menu_action")).at(-1)).toEqual({ action: "close" });
    // Sent once, though the row that has the focus hears the key too.
    expect((await commands(loaded, "tray_menu_action")).filter((a) => a.action === "close")).toHaveLength(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("each showing refreshes, rebuilds the menu without focus and fits the window to its new height", async () => {
    const loaded = await open_tray();
    const sizes = () => commands(loaded, "window:set_size");
    await expect.poll(async () => (await sizes()).length).toBeGreaterThan(0);
    const first = (await sizes()).at(-1)!;
    const menu_height = () => loaded.page.evaluate(() => Math.ceil(parseFloat(getComputedStyle(document.querySelector(".menu")!).height)));
    expect(first).toEqual({ width: 268, height: await menu_height() });
    await loaded.page.locator(".item").first().focus();

    // A phone connects while the panel is hidden; the next showing brings its rows.
    await loaded.set_reply("get_phone_live", { ok: PHONE });
    await loaded.set_reply("get_focus_status", {
      ok: { session: { kind: "break", label: "", started_at: 0, ends_at: Date.now() + 298_500, distractions: 0 }, focused_today_ms: 0, sessions_today: 0 },
    });
    const asked = (await commands(loaded, "get_phone_live")).length;
    await loaded.emit("tray-menu-shown", null);
    await expect.poll(async () => (await commands(loaded, "get_phone_live")).length).toBe(asked + 1);
    await expect.poll(() => labels(loaded)).toContain("Ring my phone");
    expect((await labels(loaded))[0]).toBe("End break");
    expect(await loaded.page.locator(".brand-pill.live").count()).toBe(1);
    // The live pill's glow pulses by a stepped style, not a CSS animation.
    const glow = () => loaded.page.locator(".brand-pill.live").evaluate((el) => (el as HTMLElement).style.getPropertyValue("--glow"));
    await expect.poll(glow).toMatch(/px$/);
    const first_glow = await glow();
    await expect.poll(glow).not.toBe(first_glow);
    expect(await loaded.page.evaluate(() => document.getAnimations().filter((a) => a.effect?.getTiming().iterations === Infinity).length)).toBe(0);
    expect(await loaded.page.locator(".menu-sub").textContent()).toMatch(/^On a break · 4:[45]\d left$/);
    expect(await focused_label(loaded)).toBeNull();
    // With no row focused, Escape closes the panel all the same.
    await loaded.page.keyboard.press("Escape");
    await expect.poll(async () => (await commands(loaded, "tray_menu_action")).map((a) => a.action)).toEqual(["close"]);
    const height = await menu_height();
    expect(height).toBeGreaterThan(first.height as number);
    await expect.poll(async () => (await sizes()).at(-1)).toEqual({ width: 268, height });

    // A failing getter is logged and the panel keeps what it had.
    await loaded.set_reply("get_phone_live", { error: "no phone link" });
    await loaded.emit("tray-menu-shown", null);
    await expect.poll(() => loaded.console_errors.length).toBe(1);
    expect(await labels(loaded)).toContain("Ring my phone");
    await expect_clean(loaded, ["get_phone_live failed: no phone link"]);
    await loaded.close();
  });

  it("a change of the cards asks only the focus status, and nothing while the panel is hidden", async () => {
    const loaded = await open_tray();
    await expect.poll(async () => (await commands(loaded, "get_focus_status")).length).toBe(1);
    const phone_asked = (await commands(loaded, "get_phone_live")).length;
    const session = { kind: "focus" as const, label: "", started_at: 0, ends_at: Date.now() + 1_500_000, distractions: 0 };
    await loaded.set_reply("get_focus_status", { ok: { session, focused_today_ms: 0, sessions_today: 0 } });
    await loaded.emit("activities", []);
    await expect.poll(() => labels(loaded)).toContain("End focus session");
    expect(await commands(loaded, "get_focus_status")).toHaveLength(2);

    // The phone follows its own event.
    await loaded.emit("phone-live", PHONE);
    await expect.poll(() => labels(loaded)).toContain("Ring my phone");
    expect(await commands(loaded, "get_phone_live")).toHaveLength(phone_asked);

    await loaded.page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await loaded.emit("activities", []);
    await loaded.emit("tray-menu-shown", null);
    await expect.poll(async () => (await commands(loaded, "get_phone_live")).length).toBe(phone_asked + 1);
    expect(await commands(loaded, "get_focus_status")).toHaveLength(3);
    await expect_clean(loaded);
    await loaded.close();
  });
});

// --- the tour on the island page ------------------------------------------------------------

const T0 = Date.UTC(2025, 2, 14, 9, 30, 0);

interface IslandOptions {
  settings?: Partial<Settings>;
  activities?: Activity[];
  clock_browser?: Browser;
  replies?: StubConfig["replies"];
}

async function open_island(options: IslandOptions = {}): Promise<LoadedPage> {
  const config: StubConfig = {
    replies: {
      ...ISLAND_REPLIES,
      get_settings: { ok: { ...DEFAULT_SETTINGS, tour_done: false, ...options.settings } },
      list_activities: { ok: options.activities ?? [] },
      finish_tour: { ok: null },
      open_settings: { ok: null },
      ...options.replies,
    },
  };
  const loaded = await open_page(options.clock_browser ?? browser, server.origin + "/", config, async (page: Page) => {
    await page.setViewportSize({ width: 760, height: 340 });
    if (options.clock_browser) await page.clock.install({ time: T0 });
  });
  await expect.poll(() => loaded.page.locator(".island").count()).toBe(1);
  const following = () =>
    loaded.page.evaluate(() =>
      (window as unknown as { __pivra_stub__: { listener_count(e: string): number } }).__pivra_stub__.listener_count("tour-start"),
    );
  await expect.poll(following).toBe(1);
  return loaded;
}

// The island's delays before the pointer opens or closes it.
const OPENING_MS = hover_delay(DEFAULT_SETTINGS.appearance!, true);
const CLOSING_MS = hover_delay(DEFAULT_SETTINGS.appearance!, false);

const pill = (loaded: LoadedPage) => loaded.page.locator(".tour-pill .compact-title");
const step_title = (loaded: LoadedPage) => loaded.page.locator(".tour-body .tour-title").first().textContent();
const dots_label = (loaded: LoadedPage) => loaded.page.locator(".tour-dots").getAttribute("aria-label");
// A new step cross-fades in over the old one: buttons are pressed once the old card has gone.
async function button(loaded: LoadedPage, name: string) {
  await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(1);
  return loaded.page.locator(".tour-card button", { hasText: name });
}

describe("island tour", () => {
  it("invites, opens on hover and stays, walks five steps and finishes once", async () => {
    const loaded = await open_island();
    await expect.poll(() => pill(loaded).textContent()).toBe("Hi, I'm Pivra — hover me");
    expect(await loaded.page.locator(".island").getAttribute("class")).toContain("mode-compact");

    await loaded.emit("island-hover", true);
    await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(1);
    await loaded.emit("island-hover", false);
    await until_timers_ran(loaded.page, CLOSING_MS);
    expect(await loaded.page.locator(".tour-card").count()).toBe(1);
    expect(await step_title(loaded)).toBe("Hi, I'm Pivra");

    const titles = [];
    for (let i = 0; i < 4; i++) {
      await (await button(loaded, "Next")).click();
      await expect.poll(() => dots_label(loaded)).toBe(`Step ${i + 2} of 5`);
      titles.push(await step_title(loaded));
      // Each step is read whole: no text cut, the content as far from the left edge as from the
      // right, every dot inside the island.
      expect(await cut_texts(loaded.page, ".tour-card *")).toEqual([]);
      const sides = await loaded.page.evaluate(() => {
        const frame = document.querySelector(".island")!.getBoundingClientRect();
        const content = document.querySelector(".tour-head")!.getBoundingClientRect();
        const dot = [...document.querySelectorAll(".tour-dot")].at(-1)!.getBoundingClientRect();
        return { left: content.left - frame.left, right: frame.right - content.right, dot: frame.right - dot.right };
      });
      expect(Math.abs(sides.left - sides.right)).toBeLessThan(1);
      expect(sides.dot).toBeGreaterThan(4);
    }
    expect(titles).toEqual(["Live activities", "Tabs", "Any app or script can talk to me", "Settings live in the tray"]);
    expect(await (await button(loaded, "Skip tour")).count()).toBe(0);
    // A repeated start changes nothing.
    await loaded.emit("tour-start", null);
    await until_settled(loaded.page);
    expect(await dots_label(loaded)).toBe("Step 5 of 5");
    await (await button(loaded, "Done")).click();
    await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(0);
    expect(await commands(loaded, "finish_tour")).toEqual([{}]);
    expect(await commands(loaded, "open_settings")).toEqual([]);
    expect((await commands(loaded, "invoke_action")).length).toBe(0);

    // Asked for again, it begins at the first step.
    await loaded.emit("tour-start", null);
    await expect.poll(() => pill(loaded).count()).toBe(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the API step names pivra as this session's terminals run it, or first puts it on PATH in one click", async () => {
    const status = (on_path: boolean, command: string | null) => ({
      ok: { available: true, dir: "/opt/pivra/lib/pivra/bin", on_path, command },
    });
    const off = status(false, null);
    const cases = [
      { start: off, switched: status(true, "pivra"), shown: 'pivra push "Deploying" --progress 40%' },
      { start: off, switched: status(true, "~/.local/bin/pivra"), shown: '~/.local/bin/pivra push "Deploying" --progress 40%' },
      { start: off, switched: { error: "could not update PATH: /home/me/.local/bin/pivra already exists" }, shown: null },
      { start: status(true, "pivra"), switched: null, shown: 'pivra push "Deploying" --progress 40%' },
    ];
    for (const c of cases) {
      const loaded = await open_island({
        replies: { get_cli_status: c.start, ...(c.switched ? { set_cli_on_path: c.switched } : {}) },
      });
      await loaded.emit("island-hover", true);
      for (let i = 0; i < 3; i++) {
        await (await button(loaded, "Next")).click();
        await expect.poll(() => dots_label(loaded)).toBe(`Step ${i + 2} of 5`);
      }
      const code = loaded.page.locator(".tour-code");
      if (c.switched) {
        // Not on PATH: no command to try yet, the switch instead.
        await expect.poll(() => loaded.page.locator(".tour-card .cli-add-button").count()).toBe(1);
        expect(await loaded.page.locator(".tour-body").textContent()).not.toContain("pivra push");
        await (await button(loaded, "Add pivra to PATH")).click();
        expect(await commands(loaded, "set_cli_on_path")).toEqual([{ enabled: true }]);
      }
      if (c.shown) {
        await expect.poll(() => code.textContent()).toBe(c.shown);
        expect(await loaded.page.locator(".cli-add-button").count()).toBe(0);
      } else {
        await expect.poll(() => loaded.page.locator(".cli-add-failure").textContent()).toContain("already exists");
        expect(await code.count()).toBe(0);
      }
      expect(await cut_texts(loaded.page, ".tour-card *")).toEqual([]);
      await expect_clean(loaded);
      await loaded.close();
    }
  });

  it("without expand on hover the pill says click me and only a click opens it; Open settings and Skip finish", async () => {
    const loaded = await open_island({ settings: { expand_on_hover: false } });
    await expect.poll(() => pill(loaded).textContent()).toBe("Hi, I'm Pivra — click me");
    await loaded.emit("island-hover", true);
    await until_timers_ran(loaded.page, OPENING_MS);
    expect(await loaded.page.locator(".tour-card").count()).toBe(0);
    await loaded.page.locator(".island").click();
    await expect.poll(() => step_title(loaded)).toBe("Hi, I'm Pivra");
    expect(await loaded.page.locator(".tour-text").first().textContent()).toContain("Click me any time");
    await (await button(loaded, "Skip tour")).click();
    await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(0);
    expect(await commands(loaded, "finish_tour")).toEqual([{}]);

    await loaded.emit("tour-start", null);
    await loaded.page.locator(".island").click();
    for (let i = 0; i < 4; i++) await (await button(loaded, "Next")).click();
    await (await button(loaded, "Open settings")).click();
    await expect.poll(async () => (await commands(loaded, "open_settings")).length).toBe(1);
    expect(await commands(loaded, "finish_tour")).toEqual([{}, {}]);
    const order = (await loaded.calls()).map((c) => c.command).filter((c) => c === "finish_tour" || c === "open_settings");
    expect(order).toEqual(["finish_tour", "finish_tour", "open_settings"]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a level activity comes before the pill, dragging hides the tour and keeps its step", async () => {
    const volume: Activity = {
      id: "volume",
      source: "system",
      title: "Volume",
      template: "level",
      state: "active",
      priority: "normal",
      progress: 0.4,
      created_at: T0,
      updated_at: T0,
    };
    const loaded = await open_island({ activities: [volume] });
    await expect.poll(() => loaded.page.locator(".compact-level").count()).toBe(1);
    expect(await pill(loaded).count()).toBe(0);
    await loaded.emit("activities", []);
    await expect.poll(() => pill(loaded).count()).toBe(1);

    await loaded.emit("island-hover", true);
    await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(1);
    await (await button(loaded, "Next")).click();
    await (await button(loaded, "Next")).click();
    await expect.poll(() => dots_label(loaded)).toBe("Step 3 of 5");
    await loaded.emit("shelf-drag", true);
    await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(0);
    expect(await loaded.page.locator(".tab.active").textContent()).toBe("Shelf");
    await loaded.emit("shelf-drag", false);
    await expect.poll(() => dots_label(loaded)).toBe("Step 3 of 5");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the demo runs on its own clock, pauses, resumes and plays again", async () => {
    const clock_browser = await open_browser();
    try {
      const loaded = await open_island({ clock_browser, settings: { tour_done: false } });
      await loaded.emit("island-hover", true);
      await expect.poll(() => loaded.page.locator(".tour-card").count()).toBe(1);
      await (await button(loaded, "Next")).click();
      // Time for the step's cross-fade, which runs on the same clock.
      await loaded.page.clock.runFor(600);
      const demo = loaded.page.locator(".tour-demo");
      await expect.poll(() => demo.locator(".card-title").textContent()).toBe("Uploading holiday-photos.zip");
      await loaded.page.clock.runFor(600);
      await (await button(loaded, "Pause")).click();
      await expect.poll(() => demo.locator(".card-sub").textContent()).toBe("Paused · try Resume");
      const width = await demo.locator(".bar-fill").getAttribute("style");
      await loaded.page.clock.runFor(3000);
      expect(await demo.locator(".bar-fill").getAttribute("style")).toBe(width);
      await (await button(loaded, "Resume")).click();
      await loaded.page.clock.runFor(4500);
      await expect.poll(() => demo.locator(".card-title").textContent()).toBe("Uploaded holiday-photos.zip");
      expect(await demo.locator(".card-sub").textContent()).toBe("Buttons send clicks back to the app");
      await (await button(loaded, "Play again")).click();
      await expect.poll(() => demo.locator(".card-title").textContent()).toBe("Uploading holiday-photos.zip");
      expect(await commands(loaded, "invoke_action")).toEqual([]);
      expect(await commands(loaded, "dismiss_activity")).toEqual([]);
      await expect_clean(loaded);
      await loaded.close();
    } finally {
      await clock_browser.close();
    }
  });
});

describe("the empty island's advice", () => {
  it("names pivra as a terminal of this session runs it, and until then offers the PATH switch", async () => {
    const loaded = await open_island({
      settings: { tour_done: true },
      replies: {
        get_cli_status: { ok: { available: true, dir: "/opt/pivra/lib/pivra/bin", on_path: false, command: null } },
        set_cli_on_path: {
          ok: { available: true, dir: "/opt/pivra/lib/pivra/bin", on_path: true, command: "~/.local/bin/pivra" },
        },
      },
    });
    await loaded.emit("island-hover", true);
    const advice = loaded.page.locator(".empty-sub");
    await expect.poll(() => advice.locator(".cli-add-button").count()).toBe(1);
    expect(await advice.textContent()).not.toContain("pivra push");
    await advice.locator(".cli-add-button").click();
    await expect
      .poll(() => advice.textContent())
      .toBe('Apps and scripts can show live activities here. Try ~/.local/bin/pivra push "Hello"');
    expect(await commands(loaded, "set_cli_on_path")).toEqual([{ enabled: true }]);
    expect(await cut_texts(loaded.page, ".empty *")).toEqual([]);
    await expect_clean(loaded);
    await loaded.close();
  });
});
