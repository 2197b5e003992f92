import { resolve } from "node:path";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

const here = import.meta.dirname;

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The pages are served from memory inside the application; nothing gains from inlining.
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        island: resolve(here, "index.html"),
        settings: resolve(here, "settings.html"),
        tray: resolve(here, "tray.html"),
        draw: resolve(here, "draw.html"),
      },
      output: {
        // Two shared runtime chunks keep the pages' module graphs small and stable: the
        // component runtime with the native bridge, and the animation library.
        codeSplitting: {
          groups: [
            {
              name: "ui",
              test: /node_modules[\\/](react|react-dom|scheduler)[\\/]|node_modules[\\/]lucide-react[\\/].*(createLucideIcon|Icon|defaultAttributes|utils|context)|shared[\\/]bridge\.ts$|modulepreload-polyfill|^\0/,
              priority: 3,
            },
            {
              name: "hooks",
              test: /shared[\\/](?!bridge\.|glass\.)[^\\/]+\.(ts|css)$/,
              priority: 2,
            },
            {
              name: "motion",
              test: /node_modules[\\/](motion|framer-motion|motion-dom|motion-utils)[\\/]/,
              priority: 1,
            },
          ],
        },
      },
    },
  },
});
