import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The build writes the packaged page beside web/, in the repository's dist/,
// which the desktop shell's packaged file table is made from.
const outDir = fileURLToPath(new URL("../dist", import.meta.url));

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir,
    emptyOutDir: true,
    assetsDir: "assets",
    // Every file goes into the packaged table as it is; nothing is inlined
    // into the page document.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
  },
  test: {
    // The DOM-free modules; the browser tests have their own configuration.
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
