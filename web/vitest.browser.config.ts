import { defineConfig } from "vitest/config";

// The four pages in chromium under their real policy, served from the embedded map.
export default defineConfig({
  test: {
    include: ["browser/**/*.test.ts"],
    environment: "node",
    // One chromium for every file.
    globalSetup: ["browser/chromium_server.ts"],
    // Limits for a busy machine: a page waited for is given long, as only a fault takes that long.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 30_000 } },
    fileParallelism: false,
    // A real browser on a busy machine can miss a frame; a fault that is really
    // there fails the second run too.
    retry: 1,
  },
});
