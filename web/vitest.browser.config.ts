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
    // Pages load and answer slower while other files' browsers run beside them.
    expect: { poll: { timeout: 15_000, interval: 50 } },
  },
});
