import { defineConfig } from "vitest/config";

// Pure page logic; the pages themselves are tested in chromium (vitest.browser.config.ts).
export default defineConfig({
  test: {
    include: ["shared/**/*.test.ts", "island/**/*.test.ts", "settings/**/*.test.ts", "tray/**/*.test.ts", "draw/**/*.test.ts"],
    environment: "node",
  },
});
