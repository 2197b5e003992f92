import { defineConfig } from "vitest/config";

// The four pages in chromium under their real policy, served from the embedded map.
export default defineConfig({
  test: {
    include: ["browser/**/*.test.ts"],
    environment: "node",
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
