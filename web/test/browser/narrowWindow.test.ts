// The main window at 800 × 600 against the real backend: the sidebar and the
// inspector give way before the grid does, so the grid keeps more than one
// column; a wide window shows both as columns, as before.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { skipWhenMissing } from "../rig/provided";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type RealRig } from "../rig/rig";

const unavailable = skipWhenMissing("the narrow-window page tests", realBackendUnavailable());

describe.skipIf(unavailable)("a narrow main window", () => {
  let rig: RealRig;
  let browser: Browser;

  beforeAll(async () => {
    rig = await startRealRig();
    browser = await launchChromium();
    const rescan = await rig.call("rescan_library");
    expect(rescan.status, rescan.text).toBe(200);
  });
  afterEach(async () => {
    for (const context of browser.contexts()) await context.close();
  });
  afterAll(async () => {
    await browser?.close();
    await rig?.close();
  });

  async function openAt(width: number, height: number, colorScheme: "light" | "dark" = "light") {
    const opened = await openPage(browser, rig, {
      colorScheme,
      storage: { "lumvex:rescanOnLaunch": "false", "lumvex:inspectorOpen": "true", "lumvex:sidebarOpen": "true", "lumvex:viewMode": '"grid"' },
    });
    await opened.page.setViewportSize({ width, height });
    await opened.page.locator("[data-family-key]").first().waitFor();
    return opened;
  }
  const columns = (page: Page) => page.locator("[data-columns]").first().getAttribute("data-columns").then(Number);
  const box = (page: Page, selector: string) => page.locator(selector).boundingBox();
  async function shot(page: Page, name: string) {
    const path = screenshotPath(name);
    if (path) await page.waitForTimeout(400), await page.screenshot({ path });
  }

  it.each(["light", "dark"] as const)("at 800 × 600 the sidebar collapses and the grid keeps several columns (%s)", async (scheme) => {
    const { page, errors } = await openAt(800, 600, scheme);
    await page.locator("[data-family-key]").first().click();
    await expect.poll(() => page.getByRole("complementary", { name: "Font info" }).count()).toBe(1);
    expect(await page.locator(".mw-sidebar").count()).toBe(0);
    await expect.poll(() => columns(page)).toBeGreaterThan(1);
    // The inspector is still a column beside the grid, not over it.
    const content = (await box(page, ".mw-content"))!;
    const inspector = (await box(page, ".mw-inspector"))!;
    expect(content.x + content.width).toBeLessThanOrEqual(inspector.x + 1);
    await shot(page, `narrow-800-${scheme}`);

    // The sidebar, asked for, lies over the content, which keeps its width;
    // choosing a section puts it away again.
    await page.getByRole("button", { name: "Show sidebar" }).click();
    await expect.poll(() => page.locator(".mw-sidebar").count()).toBe(1);
    expect((await box(page, ".mw-content"))!.width).toBe(content.width);
    await shot(page, `narrow-800-sidebar-${scheme}`);
    await page.getByRole("button", { name: "My Fonts" }).click();
    await expect.poll(() => page.locator(".mw-sidebar").count()).toBe(0);
    // Ctrl+Shift+S shows and hides it the same way, and the stored choice stays.
    await page.locator(".mw-content").click({ position: { x: 5, y: 300 } });
    await page.keyboard.press("Control+Shift+S");
    await expect.poll(() => page.locator(".mw-sidebar").count()).toBe(1);
    await page.keyboard.press("Control+Shift+S");
    await expect.poll(() => page.locator(".mw-sidebar").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("lumvex:sidebarOpen"))).toBe("true");

    // Widened, the window shows the sidebar as a column again.
    await page.setViewportSize({ width: 1440, height: 900 });
    await expect.poll(() => page.locator(".mw-sidebar").count()).toBe(1);
    expect(await page.locator(".mw-window").getAttribute("data-sidebar")).toBe("column");
    expect(errors).toEqual([]);
  });

  it.each([
    [800, "light"],
    [800, "dark"],
    [1400, "light"],
    [1400, "dark"],
  ] as const)("at %d px with the window buttons in the toolbar, the title keeps its text (%s)", async (width, scheme) => {
    const opened = await openPage(browser, rig, {
      colorScheme: scheme,
      storage: { "lumvex:rescanOnLaunch": "false", "lumvex:inspectorOpen": "false", "lumvex:sidebarOpen": "true", "lumvex:viewMode": '"grid"' },
    });
    const { page } = opened;
    await page.setViewportSize({ width, height: 600 });
    await page.locator("[data-family-key]").first().waitFor();
    // The band the shell reserves for its drawn window buttons.
    await page.evaluate(() => document.documentElement.style.setProperty("--window-buttons-end", "88px"));
    const layout = () =>
      page.evaluate(() => {
        const row = document.querySelector<HTMLElement>(".mw-toolbar-row")!.getBoundingClientRect();
        const cut = [...document.querySelectorAll<HTMLElement>(".mw-title-main, .mw-title-sub")].filter(
          (el) => el.scrollWidth > el.clientWidth,
        ).length;
        const ends = [...document.querySelector(".mw-toolbar-row")!.children].map((el) => el.getBoundingClientRect().right);
        const search = document.querySelector<HTMLElement>(".mw-search")!.getBoundingClientRect().width;
        return { cut, overlap: Math.max(...ends) - (row.right - 88), search };
      });
    await shot(page, `toolbar-title-${width}-${scheme}`);
    const { cut, overlap, search } = await layout();
    expect(cut, "title lines cut short").toBe(0);
    expect(overlap, "nothing reaches into the window buttons' band").toBeLessThanOrEqual(0);
    expect(search).toBeGreaterThanOrEqual(44);
    if (width === 1400) expect(search).toBeGreaterThanOrEqual(260);
  });

  it("narrower still, the inspector lies over the content rather than leaving one column", async () => {
    const { page } = await openAt(560, 600);
    await expect.poll(() => page.locator(".mw-window").getAttribute("data-inspector")).toBe("overlay");
    await expect.poll(() => columns(page)).toBeGreaterThan(1);
  });
});
