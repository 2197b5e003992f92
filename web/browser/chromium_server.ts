// The run's one chromium, Debian's, driven by playwright-core (no browser download ever happens):
// started before the page tests and closed after them. Each test file connects to it
// (chromium.ts).
import { chromium } from "playwright-core";
import type { TestProject } from "vitest/node";

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  // A camera that shows a test picture, granted without asking.
  "--use-fake-device-for-media-stream",
  "--use-fake-ui-for-media-stream",
];

declare module "vitest" {
  export interface ProvidedContext {
    chromium_endpoint: string;
  }
}

export default async function start_chromium(project: TestProject) {
  const server = await chromium.launchServer({
    executablePath: process.env.PIVRA_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: FLAGS,
  });
  project.provide("chromium_endpoint", server.wsEndpoint());
  return async () => {
    await server.close();
  };
}
