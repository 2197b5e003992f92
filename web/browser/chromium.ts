// The pages run in the one chromium the run starts (chromium_server.ts); a test file connects to
// it and opens browser contexts of it, which take milliseconds where a chromium of their own took
// a second and more of the processor.
import { chromium, type Browser as Chromium, type BrowserContext, type ConsoleMessage, type Page } from "playwright-core";
import { inject } from "vitest";
import { stub_bridge, type StubConfig, type StubControl, type StubReply } from "./stub_bridge.js";

// A browser of its own for a file or a test: its pages, storage, permissions and clock are
// nobody else's.
export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

let connection: Promise<Chromium> | null = null;
let open_browsers = 0;

export async function open_browser(): Promise<Browser> {
  connection ??= chromium.connect(inject("chromium_endpoint"));
  const shared = connection;
  open_browsers += 1;
  const context = await (await shared).newContext();
  return {
    context,
    async close() {
      await context.close();
      open_browsers -= 1;
      // The last one closed lets the test file's process end without a connection left open.
      if (open_browsers === 0 && connection === shared) {
        connection = null;
        await (await shared).close();
      }
    },
  };
}

export interface Violation {
  directive: string;
  blocked: string;
  sample: string;
}

export interface LoadedPage {
  page: Page;
  console_errors: string[];
  page_errors: string[];
  failed_requests: string[];
  violations(): Promise<Violation[]>;
  calls(): Promise<StubControl["calls"]>;
  emit(event: string, payload: unknown): Promise<void>;
  held_count(command: string): Promise<number>;
  release(command: string, answer: StubReply, index?: number): Promise<void>;
  set_reply(command: string, answer: StubReply): Promise<void>;
  close(): Promise<void>;
}

type StubWindow = { __pivra_stub__: StubControl };

// Runs before any of the page's scripts: the stub bridge, and a log of every policy violation.
function init_script(config: StubConfig): string {
  return `(${stub_bridge.toString()})(${JSON.stringify(config)}, window);
window.__pivra_violations__ = [];
document.addEventListener("securitypolicyviolation", (e) => {
  window.__pivra_violations__.push({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample });
});`;
}

function describe_console(message: ConsoleMessage): string {
  return message.text();
}

// prepare runs on the new page before it loads (for example to install a fake clock).
export async function open_page(
  browser: Browser,
  url: string,
  config: StubConfig,
  prepare?: (page: Page) => Promise<void>,
): Promise<LoadedPage> {
  const page = await browser.context.newPage();
  await page.addInitScript({ content: init_script(config) });
  await prepare?.(page);
  const console_errors: string[] = [];
  const page_errors: string[] = [];
  const failed_requests: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") console_errors.push(describe_console(message));
  });
  page.on("pageerror", (error) => page_errors.push(error.message));
  page.on("requestfailed", (request) => failed_requests.push(`${request.url()}: ${request.failure()?.errorText}`));
  page.on("response", (response) => {
    if (response.status() >= 400) failed_requests.push(`${response.url()}: ${response.status()}`);
  });
  await page.goto(url, { waitUntil: "load" });
  return {
    page,
    console_errors,
    page_errors,
    failed_requests,
    violations: () => page.evaluate(() => (window as unknown as { __pivra_violations__: Violation[] }).__pivra_violations__),
    calls: () => page.evaluate(() => (window as unknown as StubWindow).__pivra_stub__.calls),
    emit: (event, payload) =>
      page.evaluate(([e, p]) => (window as unknown as StubWindow).__pivra_stub__.emit(e as string, p), [event, payload] as const),
    held_count: (command) => page.evaluate((c) => (window as unknown as StubWindow).__pivra_stub__.held_count(c), command),
    release: (command, answer, index = 0) =>
      page.evaluate(([c, a, i]) => (window as unknown as StubWindow).__pivra_stub__.release(c, a, i), [command, answer, index] as const),
    set_reply: (command, answer) =>
      page.evaluate(([c, a]) => (window as unknown as StubWindow).__pivra_stub__.set_reply(c, a), [command, answer] as const),
    close: () => page.close(),
  };
}

// Resolves once the page has run out of work: two idle periods in a row, so that what an event
// started (renders, their effects and the updates those make) has all run, however busy the machine.
// Each is asked for after a frame: with nothing to draw, headless chromium can hold an idle
// callback until something else draws, which a page at rest may not do for a minute.
export async function until_settled(page: Page): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((done) => {
        const after_idle = (then: () => void) => requestAnimationFrame(() => requestIdleCallback(() => then()));
        after_idle(() => after_idle(done));
      }),
  );
}

// Resolves once the timers of up to `ms` that the page has set by now have run, and what they
// started has settled. A timer runs only after those set before it with no longer a delay (the
// HTML standard orders them so), so a wait on the page's own delay waits for its event.
export async function until_timers_ran(page: Page, ms: number): Promise<void> {
  await until_settled(page);
  await page.evaluate((delay) => new Promise<void>((done) => setTimeout(done, delay)), ms);
  await until_settled(page);
}
