// The settings page in chromium under its real policy, with the stub bridge standing in for the
// application: the save flow, the sections' controls and what they send.
import { describe, expect, it } from "vitest";
import { DEFAULT_APPEARANCE } from "../shared/defaults";
import { HOLD_A_MODIFIER } from "../settings/general/shortcut_keys";
import {
  GOOGLE,
  HOTKEY,
  ICLOUD,
  MARKUP,
  STORED,
  banner,
  calls_of,
  expect_clean,
  go,
  hint,
  open_settings,
  row,
  saves,
  serve_settings_page,
  set_visibility,
  settle,
  when_loaded,
  with_clock,
} from "./settings_page";

serve_settings_page();

describe("save flow", () => {
  it("sends nothing before the stored record arrives, then saves it whole", async () => {
    const loaded = await open_settings({ replies: { get_settings: { hold: true } } });
    await expect.poll(() => loaded.held_count("get_settings")).toBe(1);
    const expand = row(loaded, "Expand on hover").getByRole("switch");
    expect(await expand.isDisabled()).toBe(true);
    await expand.click({ force: true });
    await go(loaded, "appearance");
    await loaded.page.locator('[data-theme-card="neon"]').click({ force: true });
    expect(await saves(loaded)).toEqual([]);
    expect(await loaded.page.evaluate(() => document.documentElement.dataset.theme)).toBe("midnight");

    await loaded.release("get_settings", { ok: STORED });
    await when_loaded(loaded);
    await go(loaded, "general");
    await row(loaded, "Expand on hover").getByRole("switch").click();
    await expect.poll(() => saves(loaded)).toEqual([{ ...STORED, expand_on_hover: false }]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("asks for a failed get_settings again until it answers", async () => {
    const loaded = await open_settings({ replies: { get_settings: { error: "busy" } } });
    await expect.poll(async () => (await calls_of(loaded, "get_settings")).length).toBe(1);
    expect(await loaded.page.locator(".section-view[disabled]").count()).toBe(1);
    await loaded.set_reply("get_settings", { ok: STORED });
    await expect.poll(async () => (await calls_of(loaded, "get_settings")).length).toBe(2);
    await when_loaded(loaded);
    expect(await row(loaded, "Go quiet on a schedule").getByRole("switch").getAttribute("aria-checked")).toBe("true");
    await expect_clean(loaded, ["get_settings failed: busy"]);
    await loaded.close();
  });

  it("shows a rejected save's own text on every section until a later save succeeds", async () => {
    const failure = "could not save settings: Is a directory (os error 21)";
    const loaded = await open_settings({ replies: { save_settings: { error: failure } } });
    await when_loaded(loaded);
    const clock = row(loaded, "Show clock when idle").getByRole("switch");
    await clock.click();
    await expect.poll(() => banner(loaded)).toEqual([failure]);
    expect(await clock.getAttribute("aria-checked")).toBe("false");
    for (const section of ["focus", "phone", "appearance", "features", "developer", "about", "general"]) {
      await go(loaded, section);
      expect(await loaded.page.locator(`.section-view[data-section="${section}"]`).count()).toBe(1);
      expect(await banner(loaded)).toEqual([failure]);
    }
    await loaded.set_reply("save_settings", { echo: "settings" });
    await row(loaded, "24-hour time").getByRole("switch").click();
    await expect.poll(() => banner(loaded)).toEqual([]);
    const sent = await saves(loaded);
    expect(sent.map((s) => [s.show_clock, s.use_24h_clock])).toEqual([
      [false, false],
      [false, true],
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a dragged slider saves every step and ends on the last although replies come late", async () => {
    const loaded = await open_settings({ replies: { save_settings: { hold: true } } });
    await when_loaded(loaded);
    await go(loaded, "appearance");
    const glow = row(loaded, "Glow").locator("input[type=range]");
    await glow.scrollIntoViewIfNeeded();
    const box = (await glow.boundingBox())!;
    const y = box.y + box.height / 2;
    await loaded.page.mouse.move(box.x + 2, y);
    await loaded.page.mouse.down();
    for (let i = 1; i <= 12; i++) await loaded.page.mouse.move(box.x + 2 + (i * (box.width - 4)) / 12, y);
    await loaded.page.mouse.up();

    const steps = (await saves(loaded)).map((s) => s.appearance!.glow);
    expect(steps.length).toBeGreaterThanOrEqual(6);
    expect(steps.at(-1)).toBe(100);
    for (let i = 1; i < steps.length; i++) expect(steps[i]).toBeGreaterThan(steps[i - 1]);
    for (const sent of await saves(loaded)) {
      expect({ ...sent, appearance: undefined }).toEqual({ ...STORED, appearance: undefined });
    }
    expect(await hint(loaded, "Glow")).toBe("100%");

    // What the application announces meanwhile is older than the newest save.
    await loaded.emit("settings-changed", { ...STORED, appearance: { ...DEFAULT_APPEARANCE, glow: steps[0] } });
    expect(await glow.inputValue()).toBe("100");
    for (let i = steps.length - 1; i >= 0; i--) await loaded.release("save_settings", { echo: "settings" }, i);
    await expect.poll(() => loaded.held_count("save_settings")).toBe(0);
    expect(await glow.inputValue()).toBe("100");
    expect(await hint(loaded, "Glow")).toBe("100%");
    expect(await loaded.page.evaluate(() => document.documentElement.style.getPropertyValue("--user-glow"))).toBe("1");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("a theme card re-themes at once, and the stored reply has the last word", async () => {
    const loaded = await open_settings({ replies: { save_settings: { hold: true } } });
    await when_loaded(loaded);
    await go(loaded, "appearance");
    const root = () =>
      loaded.page.evaluate(() => [
        document.documentElement.dataset.theme,
        document.documentElement.style.getPropertyValue("--accent"),
      ]);
    expect(await root()).toEqual(["frost", "#8b7bff"]);
    await loaded.page.locator('[data-theme-card="neon"]').click();
    expect(await root()).toEqual(["neon", "#8b7bff"]);
    expect(await loaded.page.locator('[data-theme-card="neon"]').getAttribute("aria-pressed")).toBe("true");
    expect(await saves(loaded)).toEqual([{ ...STORED, theme: "neon" }]);
    await loaded.release("save_settings", { ok: { ...STORED, theme: "neon", accent: "#22c3ee" } });
    await expect.poll(root).toEqual(["neon", "#22c3ee"]);
    expect(await loaded.page.locator(".swatch[aria-pressed=true]").getAttribute("title")).toBe("#22c3ee");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("follows navigate, and shows nothing for a section that does not exist", async () => {
    const loaded = await open_settings();
    await when_loaded(loaded);
    const shown = () =>
      loaded.page.evaluate(() => ({
        view: [...document.querySelectorAll(".section-view")].map((e) => (e as HTMLElement).dataset.section),
        current: [...document.querySelectorAll(".nav-entry[aria-current=page]")].map((e) => (e as HTMLElement).dataset.section),
      }));
    expect(await shown()).toEqual({ view: ["general"], current: ["general"] });
    await loaded.emit("navigate", "features");
    expect(await shown()).toEqual({ view: ["features"], current: ["features"] });
    await loaded.emit("navigate", "nowhere");
    expect(await shown()).toEqual({ view: [], current: [] });
    await loaded.emit("navigate", "focus");
    expect(await shown()).toEqual({ view: ["focus"], current: ["focus"] });
    // Each section opens at its top, whatever the last one was scrolled to.
    const main = loaded.page.locator(".main-area");
    await go(loaded, "developer");
    await main.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    expect(await main.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
    await go(loaded, "appearance");
    expect(await main.evaluate((el) => el.scrollTop)).toBe(0);
    await loaded.page.locator(".demo-button").click();
    await expect.poll(() => calls_of(loaded, "send_demo")).toEqual([{}]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("general", () => {
  it("records a shortcut, pausing the application's own while it listens", async () => {
    const loaded = await open_settings();
    await when_loaded(loaded);
    const keyboard = loaded.page.keyboard;
    const field = loaded.page.locator(".shortcut-field");
    const pauses = async () => (await calls_of(loaded, "hotkey_pause")).map((a) => a.paused);

    await field.click();
    await expect.poll(pauses).toEqual([true]);
    expect(await field.textContent()).toBe("Press keys…");
    expect(await hint(loaded, "Shortcut")).toBe("Press the keys together. Esc cancels.");
    await keyboard.down("Control");
    expect(await field.textContent()).toBe("Ctrl+…");
    await keyboard.down("Alt");
    expect(await field.textContent()).toBe("Ctrl+Alt+…");
    await keyboard.up("Alt");
    await keyboard.up("Control");
    expect(await field.textContent()).toBe("Press keys…");
    await keyboard.press("Shift+KeyA");
    await keyboard.press("Control+Escape");
    await keyboard.press("Control+Shift+KeyK");
    await expect.poll(pauses).toEqual([true, false]);
    expect((await saves(loaded)).map((s) => s.toggle_hotkey)).toEqual(["Ctrl+Shift+K"]);
    expect(await field.locator(".key-cap").allTextContents()).toEqual(["Ctrl", "Shift", "K"]);

    // Escape alone, a second click and leaving the section all stop recording; nothing is saved.
    await field.click();
    await keyboard.press("Escape");
    await field.click();
    await field.click();
    await field.click();
    await expect.poll(pauses).toEqual([true, false, true, false, true, false, true]);
    await go(loaded, "about");
    await expect.poll(pauses).toEqual([true, false, true, false, true, false, true, false]);
    await go(loaded, "general");
    await go(loaded, "features");
    await expect.poll(pauses).toEqual([true, false, true, false, true, false, true, false, false]);
    expect((await saves(loaded)).length).toBe(1);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("shows the recorder's messages and the application's refusal of a shortcut", async () => {
    const loaded = await open_settings();
    await when_loaded(loaded);
    const field = loaded.page.locator(".shortcut-field");
    await field.click();
    expect(await hint(loaded, "Shortcut")).toBe("Press the keys together. Esc cancels.");
    // A refused combination says why while the recorder still listens.
    await loaded.page.keyboard.press("Shift+KeyA");
    expect(await hint(loaded, "Shortcut")).toBe(HOLD_A_MODIFIER);
    expect(await field.getAttribute("data-recording")).toBe("true");
    await field.click();
    expect(await hint(loaded, "Shortcut")).toMatch(/^Works in any app/);
    await field.click();
    await loaded.page.keyboard.press("Control+Enter");
    await loaded.page.keyboard.press("Escape");
    expect(await hint(loaded, "Shortcut")).toBe("That key can't be used. Try a letter, a number or F1–F24.");

    const used = "Ctrl+Alt+N is already used by another app or by the desktop. Pick another shortcut.";
    await loaded.emit("hotkey", { ...HOTKEY, active: false, error: used });
    expect(await hint(loaded, "Shortcut")).toBe("That key can't be used. Try a letter, a number or F1–F24.");
    await row(loaded, "Open and close the island with a shortcut").getByRole("switch").click();
    expect(await row(loaded, "Shortcut").count()).toBe(0);
    await row(loaded, "Open and close the island with a shortcut").getByRole("switch").click();
    expect(await hint(loaded, "Shortcut")).toBe(used);
    expect(await field.getAttribute("data-error")).toBe("true");
    expect((await saves(loaded)).map((s) => s.toggle_hotkey)).toEqual(["", "Ctrl+Alt+N"]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("launch at login, weather and quiet hours", async () => {
    const places = [
      { label: `Lyon, ${MARKUP}, France`, latitude: 45.75, longitude: 4.85 },
      { label: "Lyons, Colorado, United States", latitude: 40.22, longitude: -105.27 },
    ];
    const loaded = await open_settings({ replies: { weather_search: { ok: places } } });
    await when_loaded(loaded);
    const login = row(loaded, "Launch at login").getByRole("switch");
    await expect.poll(() => calls_of(loaded, "get_autostart")).toEqual([{}]);
    await login.click();
    await expect.poll(() => login.getAttribute("aria-checked")).toBe("true");
    expect(await calls_of(loaded, "set_autostart")).toEqual([{ enabled: true }]);

    const place_label = loaded.page.locator(".place-block > .row-label");
    expect(await place_label.textContent()).toBe(`Place: Paris ${MARKUP}`);
    const search_field = loaded.page.getByPlaceholder("City or town");
    const search = loaded.page.locator(".place-block .primary-button");
    await search_field.fill(" L ");
    expect(await search.isDisabled()).toBe(true);
    await search_field.press("Enter");
    await search_field.fill(" Lyon");
    await search_field.press("Enter");
    await expect.poll(() => loaded.page.locator(".place-results button").allTextContents()).toEqual(
      places.map((p) => ` ${p.label}`),
    );
    expect(await calls_of(loaded, "weather_search")).toEqual([{ query: " Lyon" }]);
    await loaded.page.locator(".place-results button").first().click();
    await expect.poll(() => calls_of(loaded, "weather_refresh")).toEqual([{}]);
    expect(await place_label.textContent()).toBe(`Place: ${places[0].label}`);
    expect(await search_field.inputValue()).toBe("");

    await loaded.set_reply("weather_search", { error: "Couldn't reach the weather service." });
    await search_field.fill("Oslo");
    await search.click();
    await expect.poll(() => loaded.page.locator(".field-error").textContent()).toBe("Couldn't reach the weather service.");

    const from = loaded.page.getByLabel("From");
    const to = loaded.page.getByLabel("To");
    expect([await from.inputValue(), await to.inputValue()]).toEqual(["22:00", "07:00"]);
    await to.fill("22:00");
    expect(await hint(loaded, "From – to")).toBe("Pick two different times.");
    await from.fill("06:30");
    await from.press("Backspace");
    const sent = await saves(loaded);
    expect(sent.map((s) => s.weather)).toEqual([
      { enabled: true, place: places[0].label, latitude: 45.75, longitude: 4.85, fahrenheit: false },
      sent[0].weather,
      sent[0].weather,
    ]);
    expect(sent.slice(1).map((s) => s.quiet_hours)).toEqual([
      { enabled: true, start: 1320, end: 1320 },
      { enabled: true, start: 390, end: 1320 },
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("appearance", () => {
  it("offers the monitors by what they are and keeps the stored one while following the mouse", async () => {
    const loaded = await open_settings();
    await when_loaded(loaded);
    await go(loaded, "appearance");
    const display = loaded.page.getByLabel("Display");
    await expect
      .poll(() => display.locator("option").allTextContents())
      .toEqual(["Primary display", "DISPLAY1", "27-inch display · 2560×1440", MARKUP, "Follow the mouse"]);
    expect(await display.inputValue()).toBe("");
    await display.selectOption({ label: "Follow the mouse" });
    expect(await hint(loaded, "Display")).toMatch(/^The island moves to whichever monitor/);
    await display.selectOption({ label: "27-inch display · 2560×1440" });
    const sent = await saves(loaded);
    expect(sent.map((s) => [s.monitor, s.appearance!.follow_cursor])).toEqual([
      ["DP-9", true],
      ["HDMI-1", false],
    ]);
    await expect_clean(loaded);
    await loaded.close();

    const failing = await open_settings({ replies: { describe_monitors: { error: "no display" } } });
    await when_loaded(failing);
    await go(failing, "appearance");
    await expect.poll(() => calls_of(failing, "describe_monitors")).toEqual([{}]);
    expect(await failing.page.getByLabel("Display").locator("option").allTextContents()).toEqual([
      "Primary display",
      "Follow the mouse",
    ]);
    await expect_clean(failing);
    await failing.close();
  });

  it("edits the island's surface and motion", async () => {
    const loaded = await open_settings({ settings: { ...STORED, theme: "glass", accent: "#FB7185" } });
    await when_loaded(loaded);
    await go(loaded, "appearance");
    expect(await loaded.page.locator(".swatch[aria-pressed=true]").getAttribute("title")).toBe("#fb7185");
    expect(await hint(loaded, "Glass")).toBe("74% solid, the theme's own. Lower lets the desktop show through.");
    expect(await row(loaded, "Glass").getByRole("button", { name: "Reset" }).count()).toBe(0);
    await row(loaded, "Glass").locator("input").fill("45");
    expect(await hint(loaded, "Glass")).toBe("45% solid. Lower lets the desktop show through.");
    await row(loaded, "Glass").getByRole("button", { name: "Reset" }).click();
    await row(loaded, "Animation speed").locator("input").fill("600");
    expect(await hint(loaded, "Animation speed")).toBe("Faster, about 150 ms to open or close.");
    await row(loaded, "Shape").getByRole("button", { name: "Notch" }).click();
    expect(await row(loaded, "Distance from top").locator("input").isDisabled()).toBe(true);
    expect(await hint(loaded, "Distance from top")).toBe("The notch sits right on the top edge.");
    expect(await row(loaded, "Black notch").count()).toBe(1);
    await loaded.page.getByLabel("Custom colour").fill("#22AA66");
    const sent = await saves(loaded);
    expect(sent.map((s) => [s.appearance!.glass_opacity, s.appearance!.animation_ms, s.appearance!.shape, s.accent, s.top_offset])).toEqual([
      [45, 300, "pill", "#FB7185", 6],
      [null, 300, "pill", "#FB7185", 6],
      [null, 150, "pill", "#FB7185", 6],
      [null, 150, "notch", "#FB7185", 6],
      [null, 150, "notch", "#22aa66", 6],
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("endless motions", () => {
  it("the neon preview turns and a live status dot pulses a step at a time, not as CSS animations; the band stands while hidden", async () => {
    await with_clock(async (clock_browser) => {
      const T0 = Date.UTC(2025, 2, 14, 9, 30, 0);
      const details = { enabled: true, running: true, port: 47800, token: "secret", info_file: "/home/me/.config/Pivra/api.json" };
      const loaded = await open_settings({
        clock_browser,
        settings: { ...STORED, theme: "neon" },
        prepare: (page) => page.clock.install({ time: T0 }),
        replies: { get_api_details: { ok: details } },
      });
      await when_loaded(loaded);
      const style_of = (selector: string, name: string) =>
        loaded.page.evaluate(([s, n]) => document.querySelector<HTMLElement>(s)?.style.getPropertyValue(n) || null, [selector, name]);
      const endless_animations = () =>
        loaded.page.evaluate(() => document.getAnimations().filter((a) => a.effect?.getTiming().iterations === Infinity).length);

      // A live dot's glow swells and fades.
      await go(loaded, "developer");
      await expect.poll(() => style_of(".status-dot[data-on]", "--glow")).not.toBeNull();
      const glow = await style_of(".status-dot[data-on]", "--glow");
      await expect.poll(() => style_of(".status-dot[data-on]", "--glow")).not.toBe(glow);
      expect(await loaded.page.locator(".status-dot[data-on]").evaluate((el) => getComputedStyle(el).boxShadow)).toMatch(/^rgba?\(34, 197, 94/);
      expect(await endless_animations()).toBe(0);

      // The preview's band turns 1/30 of a turn a step (the clock paused after the section
      // changed: changing it waits for animation frames).
      await go(loaded, "appearance");
      await expect.poll(() => style_of(".preview-ring", "--turn")).not.toBeNull();
      await loaded.page.clock.pauseAt(T0 + 60_000);
      const turn = async () => parseFloat((await style_of(".preview-ring", "--turn"))!);
      const first = await turn();
      await loaded.page.clock.runFor(200);
      expect(((await turn()) - first + 1) % 1).toBeCloseTo(200 / 6000, 2);
      expect(await endless_animations()).toBe(0);

      await set_visibility(loaded, "hidden");
      await loaded.page.clock.runFor(50);
      const hidden = await turn();
      await loaded.page.clock.runFor(5_000);
      expect(await turn()).toBe(hidden);
      await set_visibility(loaded, "visible");
      await expect.poll(turn).not.toBe(hidden);
      await expect_clean(loaded);
      await loaded.close();
    });
  });
});

describe("features", () => {
  it("switches features, adds and removes calendars and leaves unknown choices unmarked", async () => {
    const status = {
      feeds: [
        { link: GOOGLE, ok: true, events: 1, error: null, updated_at: 1 },
        { link: ICLOUD, ok: false, events: 0, error: `The feed answered ${MARKUP}`, updated_at: 1 },
      ],
      next: { title: `Standup ${MARKUP}`, start_ms: Date.now() + 3_600_000, join: "Zoom" },
    };
    const loaded = await open_settings({ replies: { calendar_status: { ok: status } } });
    await when_loaded(loaded);
    await go(loaded, "features");
    await expect.poll(() => hint(loaded, "Google Calendar")).toBe("1 events · up to date");
    expect(await hint(loaded, "iCloud calendar")).toBe(`The feed answered ${MARKUP}`);
    expect(await hint(loaded, `Standup ${MARKUP}`)).toMatch(/^Next meeting · .* at .* · Zoom$/);
    expect(await row(loaded, "Remind me").locator("[aria-pressed=true]").count()).toBe(0);
    expect(await row(loaded, "Voice memo length").locator("[aria-pressed=true]").count()).toBe(0);
    // The folder the application names, wherever its data folder is.
    await expect
      .poll(() => hint(loaded, "Voice memo length"))
      .toBe("A memo stops by itself after this long. The newest 25 are kept in /home/me/.config/Pivra/memos.");

    const address = loaded.page.getByLabel("Calendar address");
    await address.press("Enter");
    expect(await loaded.page.locator(".add-block .field-error").textContent()).toBe(
      "Paste the calendar's address. It starts with https:// or webcal://",
    );
    await address.fill(`  ${GOOGLE} `);
    await address.press("Enter");
    expect(await loaded.page.locator(".add-block .field-error").textContent()).toBe("That calendar is already added.");
    await address.fill("WEBCAL://Outlook.office365.com/owa/calendar/x/calendar.ics");
    await loaded.page.locator(".add-block .primary-button").click();
    expect(await loaded.page.locator(".add-block .field-error").count()).toBe(0);
    expect(await address.inputValue()).toBe("");
    expect(await hint(loaded, "Outlook calendar")).toBe("Checking…");
    await row(loaded, "Google Calendar").getByRole("button", { name: "Remove" }).click();
    await row(loaded, "Synced lyrics").getByRole("switch").click();
    await row(loaded, "Currency in the calculator").getByRole("switch").click();
    await row(loaded, "Voice memo length").getByRole("button", { name: "3 min" }).click();

    const sent = await saves(loaded);
    expect(sent.map((s) => s.calendar.links)).toEqual([
      [GOOGLE, ICLOUD, "WEBCAL://Outlook.office365.com/owa/calendar/x/calendar.ics"],
      [ICLOUD, "WEBCAL://Outlook.office365.com/owa/calendar/x/calendar.ics"],
      [ICLOUD, "WEBCAL://Outlook.office365.com/owa/calendar/x/calendar.ics"],
      [ICLOUD, "WEBCAL://Outlook.office365.com/owa/calendar/x/calendar.ics"],
      [ICLOUD, "WEBCAL://Outlook.office365.com/owa/calendar/x/calendar.ics"],
    ]);
    expect(sent.at(-1)).toMatchObject({
      features: { ...STORED.features, lyrics: true },
      calc: { currency: false },
      memo: { max_minutes: 3, keep: 25 },
      focus: STORED.focus,
    });
    await expect_clean(loaded);
    await loaded.close();
  });
});

// A fake clock is installed on the whole browser context, so each test brings its own browser.
describe("timers", () => {
  const T0 = Date.UTC(2025, 2, 14, 9, 30, 0);

  it("the preview opens and closes after the island's own delays", async () => {
    await with_clock(async (clock_browser) => {
      const settings = { ...STORED, appearance: { ...DEFAULT_APPEARANCE, hover_delay_ms: 300, collapse_grace_ms: 500 } };
      const loaded = await open_settings({
        settings,
        clock_browser,
        prepare: (page) => page.clock.install({ time: T0 }),
      });
      await when_loaded(loaded);
      await go(loaded, "appearance");
      const clock = loaded.page.clock;
      // The page's own work queued behind a timer that fired runs before the state is read.
      const state = async () => {
        await settle(loaded.page);
        return loaded.page.locator(".preview-stage").getAttribute("data-state");
      };
      await loaded.page.locator(".preview-box").scrollIntoViewIfNeeded();
      const island = (await loaded.page.locator(".preview-island").boundingBox())!;
      const away = async () => loaded.page.mouse.move(5, 5);
      const over = async () => loaded.page.mouse.move(island.x + island.width / 2, island.y + island.height / 2);

      await clock.pauseAt(T0 + 10_000);
      // Leaving before the delay has run out cancels the opening.
      await over();
      await clock.runFor(200);
      await away();
      await clock.runFor(1000);
      expect(await state()).toBe("closed");
      await over();
      await clock.runFor(299);
      expect(await state()).toBe("closed");
      await clock.runFor(1);
      await expect.poll(state).toBe("open");
      await away();
      await clock.runFor(499);
      expect(await state()).toBe("open");
      await clock.runFor(1);
      await expect.poll(state).toBe("closed");
      await expect_clean(loaded);
      await loaded.close();
    });
  });

  it("the calendar status is asked every 2500 ms only while meetings are on and the window is shown", async () => {
    await with_clock(async (clock_browser) => {
      const loaded = await open_settings({
        settings: { ...STORED, features: { ...STORED.features, meetings: false } },
        clock_browser,
        prepare: (page) => page.clock.install({ time: T0 }),
      });
      await when_loaded(loaded);
      const clock = loaded.page.clock;
      const asked = async () => {
        await settle(loaded.page);
        return (await calls_of(loaded, "calendar_status")).length;
      };
      await clock.pauseAt(T0 + 10_000);
      await go(loaded, "features");
      await clock.runFor(10_000);
      expect(await asked()).toBe(0);

      await row(loaded, "Next meeting").getByRole("switch").click();
      await expect.poll(asked).toBe(1);
      await clock.runFor(2499);
      expect(await asked()).toBe(1);
      await clock.runFor(1);
      expect(await asked()).toBe(2);

      await set_visibility(loaded, "hidden");
      await clock.runFor(10_000);
      expect(await asked()).toBe(2);
      await set_visibility(loaded, "visible");
      await expect.poll(asked).toBe(3);
      await clock.runFor(2500);
      expect(await asked()).toBe(4);

      await go(loaded, "general");
      await clock.runFor(10_000);
      expect(await asked()).toBe(4);
      await expect_clean(loaded);
      await loaded.close();
    });
  });
});
