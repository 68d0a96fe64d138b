import { defineConfig } from "vitest/config";

// Page tests in Debian's chromium, driven by playwright-core, against the
// built dist/ served by the test rig (scripted replies or the real backend).
export default defineConfig({
  test: {
    include: ["test/browser/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    pool: "forks",
  },
});
