// The page against the real backend: lumvex_bridge_server answering through
// the real command dispatcher, on a temporary library of real font files.
import { readdirSync } from "node:fs";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import type { LibrarySnapshot } from "../../src/model/types";
import { dejavuFolder } from "../rig/realBackend";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type RealRig } from "../rig/rig";
import { skipWhenMissing } from "../rig/provided";

const unavailable = skipWhenMissing("the real-backend page tests", realBackendUnavailable());

describe.skipIf(unavailable)("against the real backend", () => {
  let rig: RealRig;
  let browser: Browser;
  let snapshot: LibrarySnapshot;

  beforeAll(async () => {
    rig = await startRealRig();
    browser = await launchChromium();
    // The page itself only loads; scanning at launch belongs to the main window's start.
    const rescan = await rig.call("rescan_library");
    expect(rescan.status, rescan.text).toBe(200);
    snapshot = rescan.json as LibrarySnapshot;
  });
  afterEach(async () => {
    for (const context of browser.contexts()) await context.close();
  });
  afterAll(async () => {
    await browser?.close();
    await rig?.close();
  });

  it("the scan finds every font file of the rig's font folder", () => {
    const copied = readdirSync(dejavuFolder).filter((name) => name.endsWith(".ttf")).sort();
    const ours = snapshot.fonts.filter((face) => face.path.startsWith(rig.backend.fontsDir + "/"));
    expect([...new Set(ours.map((face) => face.path.slice(rig.backend.fontsDir.length + 1)))].sort()).toEqual(copied);
    expect(ours.map((face) => face.family)).toContain("DejaVu Sans");
  });

  it.each(["light", "dark"] as const)("the snapshot reaches the main window (%s)", async (colorScheme) => {
    const { page, ipcCalls, errors } = await openPage(browser, rig, { colorScheme });
    const { summary } = snapshot;
    // The main window's sidebar footer.
    const expected = `${summary.total_fonts.toLocaleString("en-US")} fonts, all active`;
    await expect.poll(() => page.getByTestId("library-counts").textContent()).toBe(expected);
    expect(summary.total_fonts).toBeGreaterThan(0);
    expect(ipcCalls).toContain("load_library");
    expect(errors).toEqual([]);
    const path = screenshotPath(`real-main-${colorScheme}`);
    if (path) await page.screenshot({ path });
  });

  it("the snapshot reaches the settings window", async () => {
    const { page } = await openPage(browser, rig, { window: "settings" });
    const { summary } = snapshot;
    // The settings window shows the library's counts on its Library tab.
    await page.getByRole("tab", { name: "Library" }).click();
    const n = (count: number) => count.toLocaleString("en-US");
    await expect
      .poll(() => page.getByTestId("library-detail").textContent())
      .toBe(`${n(summary.total_families)} families · ${n(summary.total_fonts)} styles · ${n(summary.inactive_fonts)} inactive`);
  });

  it("answers failures with the dispatcher's text, unchanged", async () => {
    const missing = await rig.call("read_font_face", { fontId: "00000000-0000-0000-0000-000000000000" });
    expect([missing.status, missing.text]).toEqual([400, "Font 00000000-0000-0000-0000-000000000000 not found"]);
    const unknown = await rig.call("no_such_command");
    expect([unknown.status, unknown.text]).toEqual([400, "Command no_such_command not found"]);
  });

  it("delivers an event sent by one window to the other's page", async () => {
    const { page, ipcCalls } = await openPage(browser, rig);
    await expect.poll(() => ipcCalls.filter((key) => key === "plugin:event|listen").length).toBeGreaterThanOrEqual(2);
    await expect.poll(() => ipcCalls.filter((key) => key === "plugin:app|set_app_theme").length).toBe(1);
    // The page's event stream may still be connecting: send until it arrives.
    // Repeats carry the same text, which a binding that has it ignores.
    for (let seq = 1; seq <= 50 && ipcCalls.filter((key) => key === "plugin:app|set_app_theme").length < 2; seq++) {
      const sent = await rig.call(
        "plugin:event|emit",
        { event: "lumvex://pref", payload: { key: "appearance", json: '"dark"', source: { window: "settings#rig", binding: 1, seq } } },
        "settings",
      );
      expect(sent.status, sent.text).toBe(200);
      await page.waitForTimeout(100);
    }
    await expect.poll(() => ipcCalls.filter((key) => key === "plugin:app|set_app_theme").length).toBe(2);
  });
});
