// The main window's native menus, confirmations and the clipboard, in
// chromium over the rig's scripted backend: it plays the shell's menu and
// dialog operations (the real backend's rig server answers them with null)
// and holds a generated library it changes as the backend would.
import { afterEach, beforeAll, afterAll, describe, expect, it } from "vitest";

const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 15_000, interval: 50 });
import type { Browser } from "playwright-core";
import { launchChromium, openPage, startScriptedRig, type RecordedCall, type ScriptedRig } from "../rig/rig";
import { generateSnapshot } from "../../bench/generate";
import { scriptedLibrary } from "./scriptedLibrary";

let browser: Browser;
let rig: ScriptedRig;
let lib: ReturnType<typeof scriptedLibrary>;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});
afterEach(async () => {
  await rig?.close();
});

interface NativeEntry {
  id?: string;
  text: string;
  enabled?: boolean;
  checked?: boolean;
  items?: NativeEntry[];
}

/** A rig whose shell answers menus with `choose` (the label to pick, or null) and dialogs with `confirm`. */
async function start(families: number, choose: (labels: string[]) => string | null, confirm = true, tweak?: (s: ReturnType<typeof generateSnapshot>) => void) {
  const snapshot = generateSnapshot(families);
  tweak?.(snapshot);
  lib = scriptedLibrary(snapshot);
  rig = await startScriptedRig(lib.script);
  let menus = 0;
  const menuItems = new Map<number, NativeEntry[]>();
  rig.server.script("plugin:menu|new", (call: RecordedCall) => {
    menus += 1;
    menuItems.set(menus, (call.args as { items: NativeEntry[] }).items);
    return { json: menus };
  });
  rig.server.script("plugin:menu|popup", (call: RecordedCall) => {
    const rid = (call.args as { rid: number }).rid;
    const flat: NativeEntry[] = [];
    const walk = (items: (NativeEntry | "separator")[]) =>
      items.forEach((e) => {
        if (e === "separator") return;
        if (e.items) walk(e.items);
        else flat.push(e);
      });
    walk(menuItems.get(rid) ?? []);
    const label = choose(flat.map((e) => e.text));
    const item = flat.find((e) => e.text === label)?.id ?? null;
    setTimeout(() => rig.server.emit("lumvex://menu", { menu: rid, item }), 20);
    return { json: null };
  });
  rig.server.script("plugin:dialog|message", () => ({ json: confirm }));
  for (const key of ["plugin:resources|close", "plugin:opener|reveal_item_in_dir", "plugin:event|listen", "plugin:event|unlisten", "plugin:app|set_app_theme"])
    rig.server.script(key, () => ({ json: null }));
  const opened = await openPage(browser, rig, { storage: { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": '"list"' } });
  await opened.context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await opened.page.locator("[data-family-key]").first().waitFor();
  return opened;
}

const menuLabels = (call: RecordedCall | undefined) => {
  const labels = (items: (NativeEntry | "separator")[]): unknown[] =>
    items.map((e) => (e === "separator" ? "-" : e.items ? { [e.text]: labels(e.items) } : e.text));
  return labels((call?.args as { items: NativeEntry[] }).items);
};

describe("native menus and confirmations", () => {
  it("builds the family menu and copies the family name through the clipboard", async () => {
    const { page, context, errors } = await start(12, (labels) => (labels.includes("Copy Family Name") ? "Copy Family Name" : null));
    const first = page.locator("[data-family-key]").first();
    const name = (await first.locator(".mw-row-name .mw-ellipsis").textContent())!;
    await first.click({ button: "right" });
    await poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(name);
    expect(menuLabels(rig.server.callsOf("plugin:menu|new")[0])).toEqual([
      `Deactivate “${name}”`,
      "-",
      { "Add to Collection": ["Brand Refresh", "Editorial", "-", "New Collection with Selection"] },
      "-",
      "Show in File Manager",
      "Copy Family Name",
      "Copy PostScript Name",
      "Show Info",
    ]);
    // The right-clicked family became the selection.
    expect(await first.getAttribute("aria-selected")).toBe("true");
    expect(rig.server.callsOf("plugin:resources|close").length).toBe(1);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("deletes the collection shown after the confirmation and goes to All Fonts", async () => {
    const { page, context } = await start(12, (labels) => (labels.includes("Delete Collection…") ? "Delete Collection…" : null));
    const row = page.locator(".mw-sidebar-nav .sidebar-item", { hasText: "Brand Refresh" });
    await row.click();
    await poll(() => page.locator(".mw-title-main").textContent()).toBe("Brand Refresh");
    await row.click({ button: "right" });
    await poll(() => rig.server.callsOf("delete_collection").length).toBe(1);
    expect(rig.server.callsOf("plugin:dialog|message")[0]!.args).toMatchObject({
      message: "Delete the collection “Brand Refresh”?\n\nThe fonts stay installed.",
      title: "Delete Collection",
      kind: "warning",
      okLabel: "Delete",
      cancelLabel: "No",
    });
    await poll(() => page.locator(".mw-title-main").textContent()).toBe("All Fonts");
    await context.close();
  });

  it("asks before switching off more than 20 families, and a no sends nothing", async () => {
    const { page, context } = await start(30, () => null, false, (s) => s.fonts.forEach((f) => (f.is_active = true)));
    await page.keyboard.press("Control+a");
    await page.keyboard.press(" ");
    await poll(() => rig.server.callsOf("plugin:dialog|message").length).toBe(1);
    expect(rig.server.callsOf("plugin:dialog|message")[0]!.args).toMatchObject({
      message: "Deactivate 29 font families?\n\nApps won’t be able to use them until you activate them again.",
      title: "Deactivate Fonts",
      okLabel: "Deactivate",
    });
    await page.waitForTimeout(200);
    expect(rig.server.callsOf("set_fonts_active")).toEqual([]);
    await context.close();
  });

  it("switches off a family with protected faces by sending only its other faces", async () => {
    const { page, context } = await start(4, () => null, true, (s) => {
      s.fonts.find((f) => f.family === "Basalt Sans")!.is_system_protected = true;
    });
    const mixedIds = lib.state.snapshot.fonts.filter((f) => f.family === "Basalt Sans").map((f) => f.id);
    expect(mixedIds.length).toBe(2);
    await page.getByRole("switch", { name: "Activate Basalt Sans" }).click();
    await poll(() => rig.server.callsOf("set_fonts_active").length).toBe(1);
    expect(rig.server.callsOf("set_fonts_active")[0]!.args).toEqual({ fontIds: [mixedIds[1]], active: false });
    await page.waitForTimeout(200);
    expect(await page.locator(".toast").count()).toBe(0);
    await context.close();
  });

  it("a family of the desktop's own fonts says so on its disabled switch and its lock, in every view and the inspector", async () => {
    const note = "One of the desktop’s own fonts: Lumvex never deactivates it";
    const { page, context } = await start(4, () => null, true, (s) => {
      for (const f of s.fonts) if (f.family === "Basalt Sans") f.is_system_protected = true;
    });
    const item = page.locator('[data-family-key="basalt sans"]');
    const sw = item.getByRole("switch", { name: "Activate Basalt Sans" });
    expect(await sw.isDisabled()).toBe(true);
    expect(await sw.getAttribute("title")).toBe(note);
    expect(await item.locator(".mw-lock").getAttribute("title")).toBe(note);
    await page.keyboard.press("Control+2");
    await poll(() => item.locator(".mw-strip-sample").count()).toBe(1);
    expect(await item.getByRole("switch").getAttribute("title")).toBe(note);
    expect(await item.locator(".mw-lock").getAttribute("title")).toBe(note);
    await page.keyboard.press("Control+1");
    await poll(() => item.locator(".mw-tile-lock").count()).toBe(1);
    expect(await item.locator(".mw-tile-lock").getAttribute("title")).toBe(note);
    // An unprotected family's switch has no such note.
    expect(await page.locator("[data-family-key]:not([data-family-key='basalt sans'])").first().locator(".mw-tile-lock").count()).toBe(0);
    await item.click();
    await page.keyboard.press("Control+i");
    const status = page.getByRole("complementary", { name: "Font info" }).locator(".mw-inspector-status span[title]");
    await poll(() => status.getAttribute("title")).toBe(note);
    // Space on it explains rather than sending anything.
    await item.click();
    await page.keyboard.press(" ");
    await poll(() => page.locator(".toast-message", { hasText: note }).count()).toBe(1);
    expect(rig.server.callsOf("set_fonts_active")).toEqual([]);
    await context.close();
  });

  it("a licence with a long address wraps inside the inspector and shows whole lines", async () => {
    const address = "https://licences.example.org/" + "a-very-long-path-segment/".repeat(12) + "LICENSE.txt";
    const { page, context } = await start(4, () => null, true, (s) => {
      for (const f of s.fonts) if (f.family === "Basalt Sans") f.license = `Licensed under the terms at ${address}\n` + "More text. ".repeat(80);
    });
    await page.locator('[data-family-key="basalt sans"]').click();
    await page.keyboard.press("Control+i");
    const licence = page.getByRole("complementary", { name: "Font info" }).locator(".mw-license");
    await licence.waitFor();
    const m = await licence.evaluate((el) => ({
      scrollWidth: el.scrollWidth,
      clientWidth: el.clientWidth,
      height: el.clientHeight,
      line: parseFloat(getComputedStyle(el).lineHeight),
    }));
    expect(m.scrollWidth).toBeLessThanOrEqual(m.clientWidth);
    // At most eight lines tall, and a whole number of them.
    expect(m.height).toBeLessThanOrEqual(8 * m.line + 0.5);
    expect(Math.abs(m.height / m.line - Math.round(m.height / m.line))).toBeLessThan(0.05);
    await context.close();
  });

  it("turns the window's keys off while the smart-collection sheet is open", async () => {
    const { page, context } = await start(6, () => null);
    await page.locator("[data-family-key]").first().click();
    await page.keyboard.press("Control+Alt+n");
    await page.locator('[data-mount="smart-collection-sheet"]').waitFor();
    for (const key of [" ", "Backspace", "Control+n", "Escape"]) await page.keyboard.press(key);
    await page.waitForTimeout(200);
    expect(rig.server.callsOf("set_fonts_active")).toEqual([]);
    expect(rig.server.callsOf("create_collection")).toEqual([]);
    expect(await page.locator('[aria-selected="true"]').count()).toBe(1);
    await context.close();
  });
});
