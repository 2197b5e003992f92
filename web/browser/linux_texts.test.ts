// Every page as a Linux user sees it: no text a person reads may name Windows facilities. The
// pages are rendered in chromium and walked: each settings section (with and without a running
// API, tool and agents), each island tab and tools page, the tour's steps, the tray panel and
// the drawing overlay; the text shown and the labels and hints of shown elements are read.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { DEFAULT_SETTINGS } from "../shared/defaults";
import type { Settings } from "../shared/types";
import { until_settled } from "./chromium";
import { ISLAND_REPLIES } from "./island_replies";
import { STORED, open_served_page, open_settings, serve_settings_page, when_loaded } from "./settings_page";
import type { StubConfig } from "./stub_bridge.js";

const FORBIDDEN = [
  /Windows/,
  /PowerShell/i,
  /%APPDATA%/i,
  /Start menu/i,
  /\$env:/i,
  /\b(this|the|your) PC\b/i,
  /\bWin\b/,
  /app-data folder/i,
  /in development/i,
];

serve_settings_page();

const ALL_FEATURES: Settings = {
  ...STORED,
  features: Object.fromEntries(Object.keys(STORED.features).map((key) => [key, true])) as unknown as Settings["features"],
};

const PHONE_LIVE = { connected: true, name: "Pixel", battery: 80, ringing: false, can_ring: true, can_share: true, can_files: true };

// What a person can read on the page now: the shown text, the title, and the hints, labels and
// placeholders of the elements that are shown.
function readable(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const texts = [document.title, document.body.innerText];
    for (const element of document.querySelectorAll("[title], [aria-label], [placeholder], [alt]")) {
      if (element.getClientRects().length === 0) continue;
      for (const name of ["title", "aria-label", "placeholder", "alt"]) {
        const value = element.getAttribute(name);
        if (value) texts.push(value);
      }
    }
    return texts;
  });
}

// The lines that name a Windows facility, each with where it was read.
async function offences(page: Page, where: string): Promise<string[]> {
  const found: string[] = [];
  for (const text of await readable(page)) {
    for (const line of text.split("\n")) {
      if (FORBIDDEN.some((word) => word.test(line))) found.push(`${where}: ${line}`);
    }
  }
  return found;
}

// How many handlers the page has for an event (one emitted before would be lost).
function listeners(page: Page, event: string): Promise<number> {
  return page.evaluate(
    (e) => (window as unknown as { __pivra_stub__: { listener_count(e: string): number } }).__pivra_stub__.listener_count(e),
    event,
  );
}

async function settings_offences(replies: StubConfig["replies"], where: string): Promise<string[]> {
  const loaded = await open_settings({ settings: ALL_FEATURES, replies });
  await when_loaded(loaded);
  const found: string[] = [];
  const sections = await loaded.page.locator(".nav-entry").evaluateAll((entries) =>
    entries.map((entry) => entry.getAttribute("data-section") ?? ""),
  );
  expect(sections.length).toBeGreaterThan(5);
  for (const section of sections) {
    await loaded.page.locator(`.nav-entry[data-section="${section}"]`).click();
    await expect.poll(() => loaded.page.locator(`.section-view[data-section="${section}"]`).count()).toBe(1);
    await until_settled(loaded.page);
    found.push(...(await offences(loaded.page, `${where} ${section}`)));
  }
  await loaded.close();
  return found;
}

describe("texts a person reads on Linux", () => {
  it("settings: every section, before and after the application has answered", async () => {
    const found = await settings_offences({}, "settings (nothing available)");
    found.push(
      ...(await settings_offences(
        {
          get_api_details: {
            ok: { enabled: true, running: true, port: 47823, token: "t0k3n", info_file: "/home/me/.config/Pivra/api.json" },
          },
          get_cli_status: { ok: { available: true, dir: "/home/me/.local/lib/pivra/bin", on_path: true } },
          get_agents_status: {
            ok: { available: true, claude: true, settings_file: "/home/me/.claude/settings.json", codex: false, codex_found: false, gemini: true, gemini_found: true },
          },
          get_phone_status: { ok: { running: true, address: "0.0.0.0:47801", error: null, devices: [], pairing: null } },
          hotkey_status: { ok: { shortcut: "Ctrl+Alt+N", active: false, paused: false, error: "Ctrl+Alt+N is taken" } },
        },
        "settings (all available)",
      )),
    );
    expect(found).toEqual([]);
  });

  it("island: every tab and tools page, and the tour's steps", async () => {
    const loaded = await open_served_page("/", {
      replies: {
        ...ISLAND_REPLIES,
        get_settings: { ok: { ...ALL_FEATURES, tour_done: true } },
        get_phone_live: { ok: PHONE_LIVE },
      },
    });
    await loaded.page.setViewportSize({ width: 760, height: 340 });
    await expect.poll(() => loaded.page.locator(".island").count()).toBe(1);
    const found = await offences(loaded.page, "island (compact)");
    await expect.poll(() => listeners(loaded.page, "island-hover")).toBe(1);
    await loaded.emit("island-hover", true);
    await expect.poll(() => loaded.page.locator(".island").getAttribute("class")).toContain("mode-expanded");

    // Tabs can bring tabs of their own (the tools pages): walk until none is new.
    const walked = new Set<string>();
    for (;;) {
      const names = await loaded.page.getByRole("tab").allTextContents();
      const labels = await loaded.page.getByRole("tab").evaluateAll((tabs) => tabs.map((t) => t.getAttribute("aria-label") ?? t.textContent ?? ""));
      const next = labels.findIndex((label) => !walked.has(label));
      if (next < 0) break;
      walked.add(labels[next]);
      await loaded.page.getByRole("tab").nth(next).click();
      await until_settled(loaded.page);
      found.push(...(await offences(loaded.page, `island tab ${names[next] || labels[next]}`)));
    }
    expect(walked.size).toBeGreaterThan(3);
    await loaded.close();

    const tour = await open_served_page("/", {
      replies: { ...ISLAND_REPLIES, get_settings: { ok: { ...DEFAULT_SETTINGS, tour_done: false } }, finish_tour: { ok: null } },
    });
    await tour.page.setViewportSize({ width: 760, height: 340 });
    await expect.poll(() => tour.page.locator(".tour-pill").count()).toBe(1);
    found.push(...(await offences(tour.page, "tour invitation")));
    await expect.poll(() => listeners(tour.page, "island-hover")).toBe(1);
    await tour.emit("island-hover", true);
    for (let step = 1; step <= 5; step++) {
      await expect.poll(() => tour.page.locator(".tour-dots").getAttribute("aria-label")).toBe(`Step ${step} of 5`);
      await expect.poll(() => tour.page.locator(".tour-card").count()).toBe(1);
      found.push(...(await offences(tour.page, `tour step ${step}`)));
      if (step < 5) await tour.page.locator(".tour-card button", { hasText: "Next" }).click();
    }
    await tour.close();
    expect(found).toEqual([]);
  });

  it("the tray panel and the drawing overlay", async () => {
    const tray = await open_served_page("/tray.html", {
      replies: {
        get_settings: { ok: DEFAULT_SETTINGS },
        settings_glass: { ok: false },
        get_focus_status: { ok: { session: null, focused_today_ms: 0, sessions_today: 0 } },
        get_phone_live: { ok: PHONE_LIVE },
      },
    });
    await expect.poll(() => tray.page.locator(".menu .item").count()).toBeGreaterThan(5);
    const found = await offences(tray.page, "tray panel");
    await tray.close();

    const draw = await open_served_page("/draw.html", { replies: { draw_ready: { ok: null } } });
    await expect.poll(() => draw.page.locator(".draw-sheet").count()).toBe(1);
    found.push(...(await offences(draw.page, "drawing overlay")));
    await draw.close();
    expect(found).toEqual([]);
  });
});
