// The page opened in a plain browser: no shell object, so no backend.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium, openPage, screenshotPath, startScriptedRig, type ScriptedRig } from "../rig/rig";

let rig: ScriptedRig;
let browser: Browser;

beforeAll(async () => {
  rig = await startScriptedRig();
  browser = await launchChromium();
});
afterEach(async () => {
  for (const context of browser.contexts()) await context.close();
});
afterAll(async () => {
  await browser?.close();
  await rig?.close();
});

describe("main window in a plain browser", () => {
  it.each(["light", "dark"] as const)("shows an empty library and calls nothing (%s)", async (colorScheme) => {
    const { page, ipcCalls, requests, errors } = await openPage(browser, rig, { shell: false, colorScheme });
    const counts = page.getByTestId("library-counts");
    await expect.poll(() => counts.textContent()).toBe("0 fonts, all active");
    // Give late effects a chance to call before asserting that none did.
    await page.waitForTimeout(300);
    expect(ipcCalls).toEqual([]);
    expect(rig.server.calls).toEqual([]);
    expect(requests).not.toContain("/events");
    expect(requests.some((path) => /\/assets\/(app|webviewWindow)-/.test(path))).toBe(false);
    const root = await page.evaluate(() => ({
      classes: document.documentElement.className,
      body: getComputedStyle(document.body).backgroundColor,
    }));
    expect(root.classes).not.toContain("is-desktop");
    expect(root.body).toBe(colorScheme === "light" ? "rgb(217, 217, 222)" : "rgb(25, 25, 27)");
    expect(errors).toEqual([]);
    const path = screenshotPath(`plain-main-${colorScheme}`);
    if (path) await page.screenshot({ path });
    await page.context().close();
  });

  it("sets no theme even with a stored appearance", async () => {
    const { page, context, ipcCalls, requests } = await openPage(browser, rig, { shell: false, storage: { "lumvex:appearance": '"dark"' } });
    await expect.poll(() => page.getByTestId("library-counts").textContent()).toContain("0 fonts");
    await page.waitForTimeout(300);
    expect(ipcCalls).toEqual([]);
    expect(requests.some((path) => path.includes("/assets/app-"))).toBe(false);
    await context.close();
  });
});
