// The page inside a shell whose backend answers from scripted replies: the
// failure path, the events from the shell, the on-demand chunks, the theme.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium, openPage, screenshotPath, startScriptedRig, type ScriptedRig } from "../rig/rig";

const snapshot = {
  fonts: [],
  collections: [],
  smart_collections: [],
  watched_folders: [],
  summary: { total_fonts: 1, total_families: 1, active_fonts: 1, inactive_fonts: 0, variable_fonts: 0, estimated_memory_saved_mb: 0 },
};

let rig: ScriptedRig;
let browser: Browser;

beforeAll(async () => {
  // The main window rescans at launch: the rescan answers the same library.
  rig = await startScriptedRig({ rescan_library: { json: snapshot } });
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await rig?.close();
});
afterEach(async () => {
  // A failed test leaves its pages open; their event streams would confuse the next.
  for (const context of browser.contexts()) await context.close();
  rig.server.calls.length = 0;
  rig.server.script("load_library", { json: snapshot });
});

function themeCalls() {
  return rig.server.callsOf("plugin:app|set_app_theme").map((call) => call.args);
}

describe("inside the shell", () => {
  it("marks the root is-desktop, loads the library as window main, and says 1 family", async () => {
    rig.server.script("load_library", { json: snapshot });
    const { page, context, errors } = await openPage(browser, rig);
    await expect.poll(() => page.getByTestId("library-counts").textContent()).toBe("1 fonts, all active");
    expect(await page.evaluate(() => document.documentElement.classList.contains("is-desktop"))).toBe(true);
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgba(0, 0, 0, 0)");
    expect(rig.server.callsOf("load_library")).toEqual([{ key: "load_library", args: {}, window: "main" }]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("the settings address renders the settings window, marked settings-window", async () => {
    rig.server.script("load_library", { json: snapshot });
    const { page, context } = await openPage(browser, rig, { window: "settings" });
    await page.getByRole("tab", { name: "Library" }).click();
    await expect.poll(() => page.getByTestId("library-detail").textContent()).toBe("1 families · 1 styles · 0 inactive");
    const root = await page.evaluate(() => ({
      classes: [...document.documentElement.classList].sort(),
      body: getComputedStyle(document.body).backgroundColor,
      window: document.querySelector("[data-window]")?.getAttribute("data-window"),
    }));
    expect(root).toEqual({ classes: ["is-desktop", "settings-window"], body: "rgb(236, 236, 238)", window: "settings" });
    expect(rig.server.callsOf("load_library")[0]?.window).toBe("settings");
    const path = screenshotPath("settings-light");
    if (path) await page.screenshot({ path });
    await context.close();
  });

  it.each(["?window=Settings", "?window=", "?window=main", ""])("%j renders the main window", async (query) => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${rig.url}/index.html${query}`);
    await expect.poll(() => page.locator("[data-window]").getAttribute("data-window")).toBe("main");
    await context.close();
  });
});

describe("a failed call", () => {
  it("reaches the user word for word in an error toast that lives 7 s, and goes at once when clicked", async () => {
    rig.server.script("load_library", { failure: "Library is unavailable after an internal error" });
    const { page, context } = await openPage(browser, rig, { clock: true });
    const toast = page.locator(".toast-stack .toast");
    await expect.poll(() => toast.count()).toBe(1);
    expect(await toast.textContent()).toBe("Couldn’t open library: Library is unavailable after an internal error");
    expect(await toast.getAttribute("data-kind")).toBe("error");
    expect(await page.locator(".toast-stack").getAttribute("role")).toBe("status");
    const dot = await toast.locator(".toast-dot").evaluate((el) => getComputedStyle(el).backgroundColor);
    expect(dot).toBe("rgb(255, 69, 58)");
    const path = screenshotPath("toast-error-light");
    if (path) await page.screenshot({ path });

    await page.clock.runFor(6900);
    expect(await toast.count()).toBe(1);
    await page.clock.runFor(200);
    await expect.poll(() => toast.count()).toBe(0);

    // Again, dismissed by a click long before its timer.
    await page.reload();
    await page.clock.runFor(100);
    await expect.poll(() => toast.count()).toBe(1);
    await toast.click();
    await expect.poll(() => toast.count()).toBe(0);
    await page.clock.runFor(8000);
    expect(await toast.count()).toBe(0);
    await context.close();
  });
});

describe("events and on-demand chunks", () => {
  it("opens the settings window on lumvex://open-settings, loading the window chunk only then", async () => {
    rig.server.script("plugin:window|get_all_windows", { json: ["main"] });
    rig.server.script("plugin:webview|create_webview_window", { json: null });
    const { page, context, requests } = await openPage(browser, rig);
    await expect.poll(() => rig.server.callsOf("plugin:event|listen").length).toBeGreaterThan(0);
    await rig.server.eventStreams(1);
    expect(requests.some((path) => path.includes("/assets/webviewWindow-"))).toBe(false);

    rig.server.emit("lumvex://open-settings", null, "main");
    await expect.poll(() => rig.server.callsOf("plugin:webview|create_webview_window").length).toBe(1);
    expect(rig.server.callsOf("plugin:webview|create_webview_window")[0]!.args).toEqual({
      options: {
        label: "settings",
        url: "index.html?window=settings",
        title: "General",
        width: 640,
        height: 560,
        resizable: false,
        minimizable: false,
        maximizable: false,
        center: true,
        focus: true,
      },
    });
    expect(requests.some((path) => path.includes("/assets/webviewWindow-"))).toBe(true);

    // With the settings window open, the next request focuses it instead.
    rig.server.script("plugin:window|get_all_windows", { json: ["main", "settings"] });
    rig.server.script("plugin:window|set_focus", { json: null });
    rig.server.emit("lumvex://open-settings");
    await expect.poll(() => rig.server.callsOf("plugin:window|set_focus").map((c) => c.args)).toEqual([{ label: "settings" }]);
    expect(rig.server.callsOf("plugin:webview|create_webview_window")).toHaveLength(1);
    await context.close();
  });

  it("ignores a failure to open the settings window", async () => {
    rig.server.script("plugin:window|get_all_windows", { failure: "Command plugin:window|get_all_windows not allowed by ACL" });
    const { page, context, errors } = await openPage(browser, rig);
    await rig.server.eventStreams(1);
    await expect.poll(() => rig.server.callsOf("plugin:event|listen").length).toBeGreaterThan(0);
    rig.server.emit("lumvex://open-settings");
    await expect.poll(() => rig.server.callsOf("plugin:window|get_all_windows").length).toBe(1);
    await page.waitForTimeout(200);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("hands the appearance to the shell at start (null for system) and after a change from the other window", async () => {
    const { context } = await openPage(browser, rig);
    await expect.poll(themeCalls).toEqual([{ theme: null }]);
    await expect.poll(() => rig.server.callsOf("plugin:event|listen").length).toBeGreaterThanOrEqual(2);
    await rig.server.eventStreams(1);

    const sender = { window: "settings#other", binding: 1, seq: 1 };
    rig.server.emit("lumvex://pref", { key: "appearance", json: '"dark"', source: sender });
    await expect.poll(themeCalls).toEqual([{ theme: null }, { theme: "dark" }]);
    // Events for other keys, and a repeat of the text it holds, change nothing.
    rig.server.emit("lumvex://pref", { key: "previewText", json: '"light"', source: { ...sender, seq: 2 } });
    rig.server.emit("lumvex://pref", { key: "appearance", json: '"dark"', source: { ...sender, seq: 3 } });
    rig.server.emit("lumvex://pref", { key: "appearance", json: '"light"', source: { ...sender, seq: 4 } });
    await expect.poll(themeCalls).toEqual([{ theme: null }, { theme: "dark" }, { theme: "light" }]);
    await context.close();
  });

  it("starts with the stored appearance, and a theme failure changes nothing", async () => {
    rig.server.script("plugin:app|set_app_theme", { failure: "theme refused" });
    const { page, context, errors } = await openPage(browser, rig, { storage: { "lumvex:appearance": '"dark"' } });
    await expect.poll(themeCalls).toEqual([{ theme: "dark" }]);
    await page.waitForTimeout(200);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(errors).toEqual([]);
    rig.server.script("plugin:app|set_app_theme", { json: null });
    await context.close();
  });

  it("two windows in one storage: the settings window's change reaches the main window", async () => {
    // The settings window of this build has no controls yet, so the change is
    // written as its General tab would write it: stored, then sent.
    const main = await openPage(browser, rig);
    const settings = await openPage(browser, rig, { window: "settings", context: main.context });
    await rig.server.eventStreams(2);
    await expect.poll(themeCalls).toHaveLength(2);
    await settings.page.evaluate(() => localStorage.setItem("lumvex:appearance", '"dark"'));
    rig.server.emit("lumvex://pref", { key: "appearance", json: '"dark"', source: { window: "settings#x", binding: 9, seq: 1 } });
    await expect.poll(() => themeCalls().filter((args) => (args as { theme: unknown }).theme === "dark").length).toBe(2);
    const dark = rig.server.callsOf("plugin:app|set_app_theme").filter((c) => (c.args as { theme: unknown }).theme === "dark");
    expect(dark.map((c) => c.window).sort()).toEqual(["main", "settings"]);
    await main.context.close();
  });
});
