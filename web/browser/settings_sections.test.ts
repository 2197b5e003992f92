// The Focus, Phone, Developers and About sections of the settings page in chromium, with the
// stub bridge standing in for the focus coach, the phone link, the local API, the command line,
// the agents' hooks and the update check.
import { describe, expect, it } from "vitest";
import type { Dialog } from "playwright-core";
import { version } from "../package.json";
import { NO_UPDATE_ADDRESS } from "../settings/about/UpdatesGroup";
import { RECIPES } from "../settings/developers/recipes";
import type { LoadedPage } from "./chromium";
import { cut_placeholder } from "./text_fit";
import {
  MARKUP,
  STORED,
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

const MIN = 60_000;
const DAYS = ["2025-03-08", "2025-03-09", "2025-03-10", "2025-03-11", "2025-03-12", "2025-03-13", "2025-03-14"];

function session_record(minutes: number) {
  return { label: "Write", started_at: 1000, ended_at: 1000 + minutes * MIN, planned_ms: 25 * MIN, completed: true, distractions: 0 };
}

// Saturday to Friday; Sunday and Tuesday have nothing, Friday is today.
const WEEK = DAYS.map((date, i) => ({
  date,
  apps: i === 6 ? { code: 120 * MIN, chat: 31 * MIN, [MARKUP]: 5 * MIN } : i % 2 === 1 && i < 4 ? {} : { code: (i + 1) * 10 * MIN },
  sessions: i === 6 ? [session_record(25)] : i === 2 ? [session_record(50)] : [],
}));

function summary(fields: Record<string, unknown>) {
  return {
    start: "2025-03-10",
    days_with_data: 5,
    focus_ms: 0,
    sessions: 0,
    completed: 0,
    ended_early: 0,
    distractions: 0,
    screen_ms: 0,
    top_apps: [],
    ...fields,
  };
}

const COMPARE = {
  this_week: summary({
    focus_ms: 90 * MIN,
    sessions: 3,
    completed: 2,
    ended_early: 1,
    distractions: 4,
    screen_ms: 300 * MIN,
    top_apps: [
      { app: "code", ms: 200 * MIN },
      { app: MARKUP, ms: 59_999 },
    ],
  }),
  last_week: summary({ start: "2025-03-03", focus_ms: 30 * MIN, sessions: 5, completed: 2, ended_early: 3, distractions: 4, screen_ms: 300 * MIN + 59_999 }),
};

const IDLE_STATUS = { session: null, focused_today_ms: 0, sessions_today: 0 };

const FOCUS_REPLIES = {
  get_usage: { ok: WEEK },
  get_week_compare: { ok: COMPARE },
  start_focus: { ok: IDLE_STATUS },
  stop_focus: { ok: IDLE_STATUS },
  clear_usage: { ok: null },
};

function count(loaded: LoadedPage, command: string) {
  return calls_of(loaded, command).then((calls) => calls.length);
}

function texts(loaded: LoadedPage, selector: string) {
  return loaded.page.locator(selector).allTextContents();
}

// Answers the next script dialog and reports what it asked.
function answer_dialog(loaded: LoadedPage, accept: boolean): Promise<string> {
  return new Promise((resolve) => {
    loaded.page.once("dialog", (dialog: Dialog) => {
      resolve(dialog.message());
      void (accept ? dialog.accept() : dialog.dismiss());
    });
  });
}

describe("focus", () => {
  it("shows today, the week and the two weeks compared", async () => {
    const loaded = await open_settings({ replies: FOCUS_REPLIES });
    await when_loaded(loaded);
    await go(loaded, "focus");
    await expect.poll(() => texts(loaded, ".stat-figure")).toEqual(["2h 36m", "25m", "1"]);
    expect(await texts(loaded, ".stat-caption")).toEqual(["Screen time", "Focused", "Sessions"]);
    const bars = loaded.page.getByRole("list", { name: "Screen time by app today" }).getByRole("listitem");
    expect(await bars.allTextContents()).toEqual(["code2h", "chat31m", `${MARKUP}5m`]);
    expect(await bars.evaluateAll((items) => items.map((i) => (i as HTMLElement).title))).toEqual([
      "code: 2h",
      "chat: 31m",
      `${MARKUP}: 5m`,
    ]);

    const caption = () => loaded.page.locator(".week-caption").textContent();
    expect(await caption()).toBe("5h 6m on screen · 1h 15m focused this week");
    const columns = loaded.page.locator(".week-column");
    expect(await columns.evaluateAll((items) => items.map((i) => i.getAttribute("aria-label")))).toEqual([
      "Sat: 10m on screen, <1m focused",
      "Sun: <1m on screen, <1m focused",
      "Mon: 30m on screen, 50m focused",
      "Tue: <1m on screen, <1m focused",
      "Wed: 50m on screen, <1m focused",
      "Thu: 1h on screen, <1m focused",
      "Fri: 2h 36m on screen, 25m focused",
    ]);
    const heights = await columns
      .locator(".week-bar")
      .evaluateAll((bars) => bars.map((b) => Math.round(parseFloat((b as HTMLElement).style.height) * 10) / 10));
    expect(heights).toEqual([6.4, 0, 19.2, 0, 32.1, 38.5, 100]);
    await columns.nth(2).hover();
    await expect.poll(caption).toBe("Mon 03-10 · 30m on screen · 50m focused");
    expect(await columns.nth(2).getAttribute("data-pointed")).toBe("true");
    await loaded.page.locator(".section-title").hover();
    await expect.poll(caption).toBe("5h 6m on screen · 1h 15m focused this week");

    const table = await loaded.page
      .locator(".compare-table tr")
      .evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
    expect(table).toEqual([
      ["", "This week (so far)", "Last week", "Change"],
      ["Focused", "1h 30m", "30m", "+1h"],
      ["Sessions", "3", "5", "\u22122"],
      ["Completed", "2", "2", "same"],
      ["Ended early", "1", "3", "\u22122"],
      ["Distractions", "4", "4", "same"],
      ["Screen time", "5h", "5h", "same"],
      ["Top apps", `code 3h 20m, ${MARKUP} <1m`, "\u2013", ""],
    ]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("shows the empty states with nothing recorded and with tracking off", async () => {
    const empty_week = DAYS.map((date) => ({ date, apps: {}, sessions: [] }));
    const nothing = { ...COMPARE, this_week: summary({ days_with_data: 0 }), last_week: summary({ days_with_data: 0 }) };
    const loaded = await open_settings({ replies: { ...FOCUS_REPLIES, get_usage: { ok: empty_week }, get_week_compare: { ok: nothing } } });
    await when_loaded(loaded);
    await go(loaded, "focus");
    await expect.poll(() => texts(loaded, ".stat-figure")).toEqual(["<1m", "<1m", "0"]);
    expect(await texts(loaded, ".app-bars-empty")).toEqual(["Nothing recorded yet today."]);
    expect(await loaded.page.locator(".week-caption").textContent()).toBe("<1m on screen · <1m focused this week");
    const heights = await loaded.page.locator(".week-bar").evaluateAll((bars) => bars.map((b) => (b as HTMLElement).style.height));
    expect(heights).toEqual(Array(7).fill("0px"));
    expect(await texts(loaded, ".compare-empty")).toEqual(["Nothing recorded in the last two weeks yet."]);
    await row(loaded, "Track time per app").getByRole("switch").click();
    expect(await texts(loaded, ".app-bars-empty")).toEqual(["Screen time tracking is off."]);
    // The session field's placeholder is read whole, also in the narrowest window.
    for (const width of [820, 680]) {
      await loaded.page.setViewportSize({ width, height: 600 });
      expect(await cut_placeholder(loaded.page, ".session-line .text-field")).toBeNull();
    }
    await expect_clean(loaded);
    await loaded.close();

    // Before the first answers there is no today.
    const waiting = await open_settings({ replies: { get_usage: { hold: true }, get_week_compare: { hold: true } } });
    await when_loaded(waiting);
    await go(waiting, "focus");
    await expect.poll(() => texts(waiting, ".stat-figure")).toEqual(["\u2013", "\u2013", "\u2013"]);
    expect(await waiting.page.locator(".week-chart, .compare-table, .app-bars").count()).toBe(0);
    await expect_clean(waiting);
    await waiting.close();
  });

  it("starts and ends sessions and breaks, reloading the figures after each", async () => {
    const loaded = await open_settings({ replies: FOCUS_REPLIES });
    await when_loaded(loaded);
    await go(loaded, "focus");
    await expect.poll(() => count(loaded, "get_focus_status")).toBe(1);
    const field = loaded.page.getByPlaceholder("What are you working on? (optional)");
    const focus_button = loaded.page.locator(".session-card .primary-button");
    expect(await focus_button.textContent()).toBe(" Focus 25 min");
    expect(await field.getAttribute("maxlength")).toBe("60");
    await focus_button.click();
    await expect.poll(() => count(loaded, "get_focus_status")).toBe(2);
    await field.fill("Write the report");
    await field.press("Enter");
    await expect.poll(() => count(loaded, "get_usage")).toBe(3);
    await loaded.page.locator(".session-card").getByRole("button", { name: "Break" }).click();
    await expect.poll(() => count(loaded, "get_week_compare")).toBe(4);
    expect(await calls_of(loaded, "start_focus")).toEqual([{ label: null }, { label: "Write the report" }, { isBreak: true }]);
    expect(await field.inputValue()).toBe("Write the report");

    // A session shows once the figures say so; its card keeps the field's text for later.
    const running = (kind: string, distractions: number) => ({
      ok: { ...IDLE_STATUS, session: { kind, label: "Write the report", started_at: Date.now(), ends_at: Date.now() + 25 * MIN, distractions } },
    });
    const card_texts = () => texts(loaded, ".session-card .row-label, .session-card .row-hint");
    for (const [kind, distractions, shown] of [
      ["focus", 1, ["Write the report", "1 distraction so far"]],
      ["focus", 2, ["Write the report", "2 distractions so far"]],
      ["break", 0, ["On a break", "Back to it soon"]],
    ] as const) {
      await loaded.set_reply("get_focus_status", running(kind, distractions));
      await loaded.emit("activities", []);
      await expect.poll(card_texts).toEqual(shown);
    }
    expect(await loaded.page.locator(".session-countdown").textContent()).toMatch(/^2[45]:\d\d$/);
    await loaded.set_reply("get_focus_status", { ok: IDLE_STATUS });
    await loaded.page.locator(".session-card").getByRole("button", { name: "End" }).click();
    await expect.poll(() => field.inputValue()).toBe("Write the report");
    expect(await calls_of(loaded, "stop_focus")).toEqual([{}]);

    // A refused start is only logged.
    await loaded.set_reply("start_focus", { error: "minutes must be between 1 and 240" });
    await focus_button.click();
    await expect.poll(() => loaded.console_errors).toEqual(["start_focus failed: minutes must be between 1 and 240"]);
    await expect_clean(loaded, ["start_focus failed: minutes must be between 1 and 240"]);
    await loaded.close();
  });

  it("edits the focus settings, the distraction list, and clears the history after confirming", async () => {
    const settings = { ...STORED, focus: { ...STORED.focus, focus_minutes: 50, idle_minutes: 7 } };
    const loaded = await open_settings({ settings, replies: FOCUS_REPLIES });
    await when_loaded(loaded);
    await go(loaded, "focus");
    expect(await row(loaded, "Focus length").locator("[aria-pressed=true]").count()).toBe(0);
    expect(await row(loaded, "Break length").locator("[aria-pressed=true]").textContent()).toBe("5m");
    expect(await loaded.page.getByLabel("Pause when idle").inputValue()).toBe("1");
    expect(await row(loaded, "During a focus session").locator("[aria-pressed=true]").textContent()).toBe("Nudge");

    await row(loaded, "Focus length").getByRole("button", { name: "45m" }).click();
    expect(await loaded.page.locator(".session-card .primary-button").textContent()).toBe(" Focus 45 min");
    await row(loaded, "Break length").getByRole("button", { name: "10m" }).click();
    await row(loaded, "During a focus session").getByRole("button", { name: "Minimise" }).click();
    const add = loaded.page.getByPlaceholder("Add…");
    await add.fill("Steam.exe ");
    await add.press("Enter");
    await add.fill("STEAM");
    await loaded.page.getByRole("button", { name: "Add to list" }).click();
    expect(await add.inputValue()).toBe("");
    await loaded.page.getByRole("button", { name: "Remove chess" }).click();
    await row(loaded, "Start focus from calendar events").getByRole("switch").click();
    await row(loaded, "Keep the phone quiet during focus").getByRole("switch").click();
    await row(loaded, "Weekly report").getByRole("switch").click();
    await row(loaded, "Track time per app").getByRole("switch").click();
    await loaded.page.getByLabel("Pause when idle").selectOption({ label: "5 min" });

    const sent = (await saves(loaded)).map((s) => s.focus);
    const base = settings.focus;
    expect(sent).toEqual([
      { ...base, focus_minutes: 45 },
      { ...base, focus_minutes: 45, break_minutes: 10 },
      { ...base, focus_minutes: 45, break_minutes: 10, distraction_mode: "minimize" },
      { ...sent[2], blocklist: ["chess", "news", "steam"] },
      { ...sent[2], blocklist: ["news", "steam"] },
      { ...sent[4], from_calendar: false },
      { ...sent[4], from_calendar: false, quiet_phone: false },
      { ...sent[4], from_calendar: false, quiet_phone: false, weekly_report: false },
      { ...sent[7], track_usage: false },
      { ...sent[7], track_usage: false, idle_minutes: 5 },
    ]);
    for (const saved of await saves(loaded)) expect({ ...saved, focus: undefined }).toEqual({ ...settings, focus: undefined });
    expect(await loaded.page.locator(".chip").allTextContents()).toEqual(["news", "steam"]);

    const usage_asked = await count(loaded, "get_usage");
    const clear = row(loaded, "Clear history").getByRole("button", { name: "Clear" });
    let asked = answer_dialog(loaded, false);
    await clear.click();
    expect(await asked).toBe("Delete all screen time and focus history?");
    asked = answer_dialog(loaded, true);
    await clear.click();
    await asked;
    await expect.poll(() => count(loaded, "get_usage")).toBe(usage_asked + 1);
    expect(await calls_of(loaded, "clear_usage")).toEqual([{}]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("reloads at once, every 30 s and on activities while the window is shown; the countdown ticks each second", async () => {
    await with_clock(async (clock_browser) => {
      const T0 = Date.UTC(2025, 2, 14, 9, 30, 0);
      const T = T0 + 10_000;
      const session = { kind: "focus", label: "Write", started_at: T - MIN, ends_at: T + 10 * MIN, distractions: 0 };
      const loaded = await open_settings({
        clock_browser,
        prepare: (page) => page.clock.install({ time: T0 }),
        replies: { ...FOCUS_REPLIES, get_focus_status: { ok: { ...IDLE_STATUS, session } } },
      });
      await when_loaded(loaded);
      const clock = loaded.page.clock;
      await clock.pauseAt(T);
      const asked = async () => {
        await settle(loaded.page);
        const all = await Promise.all(["get_focus_status", "get_usage", "get_week_compare"].map((c) => count(loaded, c)));
        return all[0] === all[1] && all[1] === all[2] ? all[0] : all;
      };
      const countdown = async () => {
        await settle(loaded.page);
        return loaded.page.locator(".session-countdown").textContent();
      };
      await go(loaded, "focus");
      await expect.poll(asked).toBe(1);
      expect(await calls_of(loaded, "get_usage")).toEqual([{ days: 7 }]);
      await expect.poll(countdown).toBe("10:00");
      await clock.runFor(1000);
      expect(await countdown()).toBe("9:59");
      await clock.runFor(28_999);
      expect(await asked()).toBe(1);
      await clock.runFor(1);
      expect(await asked()).toBe(2);
      await loaded.emit("activities", []);
      expect(await asked()).toBe(3);

      // Hidden, nothing is asked and nothing ticks; shown again, it asks at once.
      await set_visibility(loaded, "hidden");
      const frozen = await countdown();
      await clock.runFor(60_000);
      await loaded.emit("activities", []);
      expect(await asked()).toBe(3);
      expect(await countdown()).toBe(frozen);
      await set_visibility(loaded, "visible");
      await expect.poll(asked).toBe(4);
      await expect.poll(countdown).toBe("8:30");
      await clock.runFor(30_000);
      expect(await asked()).toBe(5);

      await go(loaded, "general");
      await clock.runFor(120_000);
      await loaded.emit("activities", []);
      expect(await asked()).toBe(5);
      await expect_clean(loaded);
      await loaded.close();
    });
  });

  it("keeps the figures when a reader fails, and the newest answer when answers cross", async () => {
    const loaded = await open_settings({ replies: { ...FOCUS_REPLIES, get_usage: { hold: true } } });
    await when_loaded(loaded);
    await go(loaded, "focus");
    await expect.poll(() => loaded.held_count("get_usage")).toBe(1);
    await loaded.emit("activities", []);
    await expect.poll(() => loaded.held_count("get_usage")).toBe(2);
    const newer = WEEK.map((day, i) => (i === 6 ? { ...day, apps: { code: 3 * 60 * MIN } } : day));
    await loaded.release("get_usage", { ok: newer }, 1);
    await expect.poll(() => texts(loaded, ".stat-figure")).toEqual(["3h", "25m", "1"]);
    await loaded.release("get_usage", { ok: WEEK }, 0);
    await settle(loaded.page);
    expect(await texts(loaded, ".stat-figure")).toEqual(["3h", "25m", "1"]);

    await loaded.set_reply("get_usage", { error: "could not read the usage folder" });
    await loaded.set_reply("get_week_compare", { error: "could not read the usage folder" });
    await loaded.emit("activities", []);
    await expect.poll(() => loaded.console_errors.length).toBe(2);
    expect(await texts(loaded, ".stat-figure")).toEqual(["3h", "25m", "1"]);
    expect(await loaded.page.locator(".compare-table").count()).toBe(1);

    // Answers that arrive once the section has gone change nothing.
    await loaded.set_reply("get_week_compare", { ok: COMPARE });
    await loaded.set_reply("get_usage", { hold: true });
    await loaded.emit("activities", []);
    await expect.poll(() => loaded.held_count("get_usage")).toBe(1);
    await go(loaded, "general");
    await loaded.release("get_usage", { error: "late" });
    await settle(loaded.page);
    await expect_clean(loaded, [
      "get_usage failed: could not read the usage folder",
      "get_week_compare failed: could not read the usage folder",
    ]);
    await loaded.close();
  });
});

describe("phone", () => {
  const devices = (now: number) => [
    { id: "pixel", name: "Pixel 8", connected: true, last_seen: now, battery: { percent: 64, charging: true } },
    { id: "old", name: `Old ${MARKUP}`, connected: false, last_seen: now - 90_000, battery: null },
    { id: "long", name: "L".repeat(500), connected: false, last_seen: null, battery: null },
    { id: "new", name: "Tablet", connected: true, last_seen: now, battery: null },
  ];
  const LISTEN_ERROR = "could not listen on 0.0.0.0:47801: Address already in use";

  it("runs the phone commands, shows their failures, the listening error and the paired phones", async () => {
    const status = { running: false, address: null, error: LISTEN_ERROR, devices: devices(Date.now()), pairing: null };
    const loaded = await open_settings({
      replies: {
        get_phone_status: { ok: status },
        set_phone_enabled: { error: "could not save settings: No space left on device (os error 28)" },
        remove_phone_device: { ok: true },
        start_phone_pairing: { error: "this computer does not seem to be on a network" },
      },
    });
    await when_loaded(loaded);
    await go(loaded, "phone");
    await expect.poll(() => hint(loaded, "Pixel 8")).toBe("Connected · battery 64%, charging");
    expect(await hint(loaded, `Old ${MARKUP}`)).toBe("Last seen 1 min ago");
    expect(await hint(loaded, "L".repeat(500))).toBe("Last seen never");
    expect(await hint(loaded, "Tablet")).toBe("Connected");
    expect(await loaded.page.locator(".status-dot[data-on]").count()).toBe(2);
    expect(await hint(loaded, "Phone bridge")).toBe(
      "Off. When on, paired phones on the same Wi-Fi can reach Pivra. Everything is encrypted and nothing goes through the internet.",
    );
    expect(await texts(loaded, ".bridge-error")).toEqual([LISTEN_ERROR]);
    expect(await loaded.page.getByText("Pair a phone").count()).toBe(0);

    const bridge = row(loaded, "Phone bridge").getByRole("switch");
    await bridge.click();
    await expect.poll(() => texts(loaded, ".error-box")).toEqual([
      "could not save settings: No space left on device (os error 28)",
    ]);
    const asked = await count(loaded, "get_phone_status");
    await loaded.set_reply("set_phone_enabled", { ok: { ...status, running: true, error: null } });
    await loaded.set_reply("get_phone_status", { ok: { ...status, running: true, address: "0.0.0.0:47801", error: null } });
    await bridge.click();
    await expect.poll(() => texts(loaded, ".error-box")).toEqual([]);
    expect(await count(loaded, "get_phone_status")).toBe(asked + 1);
    expect(await hint(loaded, "Phone bridge")).toBe(
      "Listening on your local network (port 47801). Pivra does not open the firewall: where one is on, let phones in.",
    );
    expect(await calls_of(loaded, "set_phone_enabled")).toEqual([{ enabled: true }, { enabled: true }]);

    await row(loaded, "Show a pairing code").getByRole("button", { name: "Pair" }).click();
    await expect.poll(() => texts(loaded, ".error-box")).toEqual(["this computer does not seem to be on a network"]);

    const remove = loaded.page.getByRole("button", { name: `Remove Old ${MARKUP}` });
    let asked_dialog = answer_dialog(loaded, false);
    await remove.click();
    expect(await asked_dialog).toBe(`Remove Old ${MARKUP}? It will need to pair again.`);
    asked_dialog = answer_dialog(loaded, true);
    await remove.click();
    await asked_dialog;
    await expect.poll(() => calls_of(loaded, "remove_phone_device")).toEqual([{ id: "old" }]);
    await expect.poll(() => texts(loaded, ".error-box")).toEqual([]);

    await row(loaded, "Money cards").getByRole("switch").click();
    expect((await saves(loaded)).map((s) => s.phone)).toEqual([{ enabled: false, money_cards: false }]);

    // Events from the phone link reload the status.
    const before = await count(loaded, "get_phone_status");
    await loaded.set_reply("get_phone_status", { ok: { ...status, devices: [] } });
    await loaded.emit("phone-live", { connected: false });
    await loaded.emit("phone-changed", null);
    await expect.poll(() => count(loaded, "get_phone_status")).toBe(before + 2);
    await expect.poll(() => texts(loaded, ".no-phones")).toEqual([" No phones yet."]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("counts the offer down from 5:00 and asks again when it expires, also when it arrives expired", async () => {
    await with_clock(async (clock_browser) => {
      const T0 = Date.UTC(2025, 2, 14, 9, 30, 0);
      const T = T0 + 10_000;
      const on = { running: true, address: "[::]:47801", error: null, devices: [], pairing: null };
      const offer = { uri: "pivra://pair?v=1&name=PC&hosts=10.0.0.2&port=47801&secret=abc", svg: "", expires_at: T + 300_000 };
      offer.svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#fff"/></svg>`;
      const loaded = await open_settings({
        clock_browser,
        prepare: (page) => page.clock.install({ time: T0 }),
        replies: { get_phone_status: { ok: on }, start_phone_pairing: { ok: offer }, cancel_phone_pairing: { ok: null } },
      });
      await when_loaded(loaded);
      const clock = loaded.page.clock;
      await clock.pauseAt(T);
      await go(loaded, "phone");
      const asked = async () => {
        await settle(loaded.page);
        return count(loaded, "get_phone_status");
      };
      const offer_hint = async () => {
        await settle(loaded.page);
        return loaded.page.locator(".pairing-text .row-hint").allTextContents();
      };
      const expires_in = (left: string) => [
        `The code works once and expires in ${left}. Your phone and this computer must be on the same network.`,
      ];
      await expect.poll(asked).toBe(1);

      await loaded.set_reply("get_phone_status", { ok: { ...on, pairing: offer } });
      await row(loaded, "Show a pairing code").getByRole("button", { name: "Pair" }).click();
      await expect.poll(offer_hint).toEqual(expires_in("5:00"));
      expect(await asked()).toBe(2);
      expect(await loaded.page.locator(".qr-box > svg").count()).toBe(1);
      await clock.runFor(1000);
      expect(await offer_hint()).toEqual(expires_in("4:59"));
      await clock.runFor(298_000);
      expect(await offer_hint()).toEqual(expires_in("0:01"));
      expect(await asked()).toBe(2);
      await loaded.set_reply("get_phone_status", { ok: on });
      await clock.runFor(1000);
      await expect.poll(asked).toBe(3);
      await expect.poll(() => row(loaded, "Show a pairing code").count()).toBe(1);
      await clock.runFor(120_000);
      expect(await asked()).toBe(3);

      // An offer already expired when it arrives shows 0:00 and is asked for again at once.
      await loaded.set_reply("get_phone_status", { ok: { ...on, pairing: { ...offer, expires_at: T - 5000 } } });
      await loaded.emit("phone-changed", null);
      await expect.poll(asked).toBe(5);
      expect(await offer_hint()).toEqual(expires_in("0:00"));
      await loaded.set_reply("get_phone_status", { ok: { ...on, pairing: { ...offer, expires_at: T + 660_000 } } });
      await clock.runFor(1000);
      await expect.poll(asked).toBe(6);
      await expect.poll(offer_hint).toEqual(expires_in("3:59"));

      await loaded.set_reply("get_phone_status", { ok: on });
      await loaded.page.locator(".pairing-buttons").getByRole("button", { name: "Cancel" }).click();
      await expect.poll(() => calls_of(loaded, "cancel_phone_pairing")).toEqual([{}]);
      await expect.poll(() => row(loaded, "Show a pairing code").count()).toBe(1);
      await expect_clean(loaded);
      await loaded.close();
    });
  });
});

// A row of the agents' group (the recipes have a row of the same name).
function agent_row(loaded: LoadedPage, label: string) {
  return loaded.page.locator(".settings-group", { hasText: "AI coding agents" }).locator(".settings-row", { hasText: label });
}

describe("developers", () => {
  const TOKEN = "0123456789abcdef".repeat(4);
  const NEW_TOKEN = "fedcba9876543210".repeat(4);
  const DETAILS = { enabled: false, running: true, port: 47823, token: TOKEN, info_file: "/home/me/.config/Pivra/api.json" };

  it("shows the running API's token hidden, shown and copied, and renews it only when confirmed", async () => {
    const loaded = await open_settings({
      settings: { ...STORED, api_enabled: false },
      replies: { get_api_details: { ok: DETAILS }, regenerate_token: { ok: NEW_TOKEN } },
    });
    await loaded.page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await when_loaded(loaded);
    await go(loaded, "developer");
    // Switched off in the settings, it runs until the next start.
    await expect.poll(() => hint(loaded, "Status")).toBe("Listening on 127.0.0.1:47823");
    expect(await row(loaded, "Status").locator(".status-dot[data-on]").count()).toBe(1);
    const box = loaded.page.locator(".token-box");
    expect(await box.textContent()).toBe("•".repeat(32));
    const toggle = loaded.page.locator(".token-buttons .small-button").first();
    await toggle.click();
    expect([await box.textContent(), await toggle.textContent()]).toEqual([TOKEN, " Hide"]);
    await toggle.click();
    expect([await box.textContent(), await toggle.textContent()]).toEqual(["•".repeat(32), " Show"]);
    await loaded.page.locator(".token-buttons").getByRole("button", { name: "Copy" }).click();
    await expect.poll(() => loaded.page.evaluate(() => navigator.clipboard.readText())).toBe(TOKEN);
    expect(await loaded.page.locator(".token-block .row-hint").textContent()).toBe(
      "Local tools read the port and token from /home/me/.config/Pivra/api.json automatically.",
    );

    const renew = loaded.page.getByRole("button", { name: "New token" });
    let asked = answer_dialog(loaded, false);
    await renew.click();
    expect(await asked).toBe("Generate a new token? Apps using the old one will need the new token.");
    await settle(loaded.page);
    expect(await calls_of(loaded, "regenerate_token")).toEqual([]);
    expect(await count(loaded, "get_api_details")).toBe(1);
    await loaded.set_reply("get_api_details", { ok: { ...DETAILS, token: NEW_TOKEN } });
    asked = answer_dialog(loaded, true);
    await renew.click();
    await asked;
    await expect.poll(() => count(loaded, "get_api_details")).toBe(2);
    expect(await calls_of(loaded, "regenerate_token")).toEqual([{}]);
    await toggle.click();
    await expect.poll(() => box.textContent()).toBe(NEW_TOKEN);

    const quick = loaded.page.locator(".snippet-block");
    expect(await quick.locator(".row-label").allTextContents()).toEqual(["CLI", "Run & track a command", "curl"]);
    // The token comes from the api.json the application named, on the port it listens on.
    const curl = await quick.last().locator("pre").textContent();
    expect(curl).toContain(`/p' '/home/me/.config/Pivra/api.json')\n`);
    expect(curl).toContain("curl -X POST http://127.0.0.1:47823/v1/activities \\\n");

    await row(loaded, "Enable local API").getByRole("switch").click();
    expect((await saves(loaded)).map((s) => s.api_enabled)).toEqual([true]);
    expect(await hint(loaded, "Status")).toBe("Listening on 127.0.0.1:47823");
    await expect_clean(loaded);
    await loaded.close();
  });

  it("without a running API shows no token and no quick start, and still the examples", async () => {
    const loaded = await open_settings();
    await when_loaded(loaded);
    await go(loaded, "developer");
    await expect.poll(() => calls_of(loaded, "get_api_details")).toEqual([{}]);
    expect(await hint(loaded, "Status")).toBe("Not running");
    expect(await loaded.page.locator(".token-block, .snippet-block, .status-dot[data-on]").count()).toBe(0);
    expect(await texts(loaded, ".group-title")).toEqual(["Local API", "Command line", "AI coding agents", "Examples"]);
    expect(await loaded.page.locator(".recipe").count()).toBe(RECIPES.length);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("switches PATH and the agents' hooks only with the tool, and shows a hook failure under the rows", async () => {
    const without = await open_settings();
    await when_loaded(without);
    await go(without, "developer");
    await expect.poll(() => calls_of(without, "get_agents_status")).toEqual([{}]);
    expect(await hint(without, "Add the pivra command to PATH")).toBe(
      "The command-line tool is missing: it belongs in bin/ beside pivra_app (make install puts it there).",
    );
    const agent_labels = ["Claude Code on the island", "Codex on the island", "Gemini CLI on the island"];
    for (const label of agent_labels) {
      expect(await agent_row(without, label).locator(".row-hint").textContent()).toBe(
        "Needs the pivra command-line tool, which belongs in bin/ beside pivra_app (make install puts it there).",
      );
      await agent_row(without, label).getByRole("switch").click();
    }
    await row(without, "Add the pivra command to PATH").getByRole("switch").click();
    await settle(without.page);
    const sent = (await without.calls()).map((c) => c.command);
    expect(sent.filter((c) => c.startsWith("set_"))).toEqual([]);
    await expect_clean(without);
    await without.close();

    const agents = { available: true, claude: false, settings_file: "/home/me/.claude/settings.json", codex: false, codex_found: false, gemini: true, gemini_found: true };
    const broken = "/home/me/.codex/hooks.json is not valid JSON (expected value at line 1 column 1); fix it first (comments are not supported), nothing was changed";
    const loaded = await open_settings({
      replies: {
        get_cli_status: { ok: { available: true, dir: "/opt/pivra/bin", on_path: false } },
        set_cli_on_path: { ok: { available: true, dir: "/opt/pivra/bin", on_path: true } },
        get_agents_status: { ok: agents },
        set_agent_hooks: { error: broken },
        set_claude_hooks: { ok: { ...agents, claude: true } },
      },
    });
    await when_loaded(loaded);
    await go(loaded, "developer");
    const path = row(loaded, "Add the pivra command to PATH").getByRole("switch");
    await expect.poll(() => hint(loaded, "Add the pivra command to PATH")).toMatch(/^Lets terminals run pivra push/);
    await path.click();
    await expect.poll(() => path.getAttribute("aria-checked")).toBe("true");
    expect(await calls_of(loaded, "set_cli_on_path")).toEqual([{ enabled: true }]);

    const agent_hint = (label: string) => agent_row(loaded, label).locator(".row-hint").textContent();
    expect(await agent_hint("Codex on the island")).toBe("Codex isn't set up on this computer yet. Run it once, then switch this on.");
    expect(await agent_hint("Gemini CLI on the island")).toMatch(/^Shows each Gemini CLI session/);
    expect(await agent_hint("Claude Code on the island")).toMatch(/^Shows each Claude Code session/);
    const checked = () =>
      Promise.all(agent_labels.map((label) => agent_row(loaded, label).getByRole("switch").getAttribute("aria-checked")));
    expect(await checked()).toEqual(["false", "false", "true"]);
    await agent_row(loaded, "Codex on the island").getByRole("switch").click();
    await expect.poll(() => texts(loaded, ".group-error")).toEqual([broken]);
    expect(await checked()).toEqual(["false", "false", "true"]);
    await agent_row(loaded, "Claude Code on the island").getByRole("switch").click();
    await expect.poll(checked).toEqual(["true", "false", "true"]);
    expect(await texts(loaded, ".group-error")).toEqual([]);
    await agent_row(loaded, "Gemini CLI on the island").getByRole("switch").click();
    await expect.poll(() => texts(loaded, ".group-error")).toEqual([broken]);
    expect(await calls_of(loaded, "set_agent_hooks")).toEqual([
      { agent: "codex", enabled: true },
      { agent: "gemini", enabled: false },
    ]);
    expect(await calls_of(loaded, "set_claude_hooks")).toEqual([{ enabled: true }]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("Try sends each recipe's record, and a refused Try shows its sentence until the next", async () => {
    const loaded = await open_settings({ replies: { preview_recipe: { ok: null } } });
    await when_loaded(loaded);
    await go(loaded, "developer");
    const tries = loaded.page.locator(".recipe").getByRole("button", { name: "Try" });
    await expect.poll(() => tries.count()).toBe(9);
    for (let i = 0; i < 9; i++) await tries.nth(i).click();
    await expect.poll(() => calls_of(loaded, "preview_recipe")).toEqual(
      RECIPES.map((recipe) => ({ preview: { ...recipe.preview, id: recipe.id } })),
    );
    expect((await calls_of(loaded, "preview_recipe"))[6]).toEqual({
      preview: { id: "timer", title: "Stand-up", subtitle: "Timer", icon: "builtin:timer", template: "countdown", ends_in_secs: 600 },
    });

    await loaded.set_reply("preview_recipe", { error: "too many activities" });
    await tries.first().click();
    await expect.poll(() => texts(loaded, ".examples .field-error")).toEqual(["too many activities"]);
    await loaded.set_reply("preview_recipe", { ok: null });
    await tries.last().click();
    await expect.poll(() => texts(loaded, ".examples .field-error")).toEqual([]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("about", () => {
  const FOUND = { current: "0.5.2", latest: "0.6.0", available: true, can_install: true, message: "Pivra 0.6.0 is available." };

  it("shows the version, starts the tour, and sends one update however often Update is pressed", async () => {
    const loaded = await open_settings({
      replies: { show_tour: { ok: null }, check_for_updates: { error: "update server unreachable" }, start_update: { hold: true } },
    });
    await when_loaded(loaded);
    await go(loaded, "about");
    expect(await row(loaded, "Version").locator(".row-control").textContent()).toBe(version);
    await row(loaded, "Tour").getByRole("button", { name: "Show the tour again" }).click();
    await expect.poll(() => calls_of(loaded, "show_tour")).toEqual([{}]);

    const updates = loaded.page.locator(".settings-group", { hasText: "Updates" }).locator(".settings-row");
    expect(await updates.locator(".row-label").textContent()).toBe("Pivra checks for updates twice a day.");
    await updates.getByRole("button", { name: "Check now" }).click();
    await expect.poll(() => updates.locator(".row-label").textContent()).toBe("Update server unreachable.");
    expect(await updates.locator(".row-hint").count()).toBe(0);

    await loaded.set_reply("check_for_updates", { hold: true });
    await updates.getByRole("button", { name: "Check now" }).click();
    const checking = updates.getByRole("button", { name: "Checking…" });
    await expect.poll(() => checking.isDisabled()).toBe(true);
    await loaded.release("check_for_updates", { ok: FOUND });
    const update = updates.locator(".primary-button");
    await expect.poll(() => update.textContent()).toBe(" Update to 0.6.0");
    expect(await updates.locator(".row-label").textContent()).toBe("Pivra 0.6.0 is available.");
    expect(await updates.locator(".row-hint").textContent()).toBe("You have version 0.5.2.");
    await update.evaluate((button) => {
      (button as HTMLButtonElement).click();
      (button as HTMLButtonElement).click();
    });
    await update.click({ force: true });
    await expect.poll(() => update.textContent()).toBe(" Downloading… (see the island)");
    expect(await update.isDisabled()).toBe(true);
    expect(await loaded.held_count("start_update")).toBe(1);

    // A check still running when the section is left is forgotten.
    await loaded.set_reply("check_for_updates", { hold: true });
    await go(loaded, "general");
    await go(loaded, "about");
    await updates.getByRole("button", { name: "Check now" }).click();
    await expect.poll(() => loaded.held_count("check_for_updates")).toBe(1);
    await go(loaded, "general");
    await loaded.release("check_for_updates", { ok: FOUND });
    await go(loaded, "about");
    await settle(loaded.page);
    expect(await updates.locator(".row-label").textContent()).toBe("Pivra checks for updates twice a day.");
    expect(await calls_of(loaded, "start_update")).toEqual([{}]);
    await expect_clean(loaded);
    await loaded.close();
  });

  it("says that nothing is checked when this copy has no update address, and offers no check", async () => {
    const loaded = await open_settings({ replies: { get_update_address: { ok: null } } });
    await when_loaded(loaded);
    await go(loaded, "about");
    const updates = loaded.page.locator(".settings-group", { hasText: "Updates" }).locator(".settings-row");
    await expect.poll(() => updates.locator(".row-label").textContent()).toBe(NO_UPDATE_ADDRESS);
    expect(await updates.getByRole("button").count()).toBe(0);
    expect(await calls_of(loaded, "check_for_updates")).toEqual([]);
    await expect_clean(loaded);
    await loaded.close();
  });
});

describe("paths and code in a narrow window", () => {
  const DATA = "/home/someone-with-a-rather-long-login-name/.config/Pivra";
  const DETAILS = { enabled: true, running: true, port: 47823, token: "ab".repeat(32), info_file: `${DATA}/api.json` };

  // Where each line of a path's text ends: the text up to every place the next character sits lower.
  function path_line_ends(loaded: LoadedPage, selector: string): Promise<string[][]> {
    return loaded.page.locator(selector).evaluateAll((spans) =>
      spans.map((span) => {
        const ends: string[] = [];
        const walker = document.createTreeWalker(span, NodeFilter.SHOW_TEXT);
        let text = "";
        let top: number | null = null;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (let i = 0; i < (node.textContent ?? "").length; i++) {
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const at = range.getBoundingClientRect().top;
            if (top !== null && at > top + 2) ends.push(text);
            top = at;
            text += (node.textContent ?? "")[i];
          }
        }
        return ends;
      }),
    );
  }

  it("breaks a folder path only after a slash, and keeps the Quick start code inside its card", async () => {
    const loaded = await open_settings({
      replies: {
        memo_folder: { ok: `${DATA}/memos` },
        usage_folder: { ok: `${DATA}/usage` },
        get_api_details: { ok: DETAILS },
      },
    });
    await when_loaded(loaded);
    await loaded.page.setViewportSize({ width: 680, height: 600 });
    for (const section of ["features", "focus", "developer"]) {
      await go(loaded, section);
      await expect.poll(() => loaded.page.locator(".path-text").count()).toBeGreaterThan(0);
      await settle(loaded.page);
      const lines = await path_line_ends(loaded, ".path-text");
      // The path is long enough to need two lines here; every line ends at a slash.
      expect(lines.flat().length, section).toBeGreaterThan(0);
      for (const end of lines.flat()) expect(end.endsWith("/"), `${section}: ${end}`).toBe(true);
    }

    // Every character of the code is in view: the lines wrap inside the box (a scroll bar may
    // not even show in the application's window), and the box ends inside its card.
    const cut = await loaded.page.locator(".snippet").evaluateAll((blocks) =>
      blocks.flatMap((block) => {
        const card = block.closest(".group-card");
        const right = card ? card.getBoundingClientRect().right : window.innerWidth;
        const box = block as HTMLElement;
        const hidden = box.scrollWidth > box.clientWidth + 1;
        return hidden || box.getBoundingClientRect().right > right + 0.5 ? [box.textContent ?? ""] : [];
      }),
    );
    expect(await loaded.page.locator(".snippet").count()).toBeGreaterThan(0);
    expect(cut).toEqual([]);
    await expect_clean(loaded);
    await loaded.close();
  });
});
