// The windowed views over a library far longer than a screen, on the real
// backend: only items near the visible part are in the document, scrolling
// reaches every family, the arrow keys cross the window's edge, and Ctrl+A,
// the inspector and a drag act on families that are not drawn.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { groupFamilies } from "../../src/model/families";
import type { LibrarySnapshot } from "../../src/model/types";
import { startGoogleFontsService, type GoogleFontsService } from "../rig/googleFontsService";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type RealRig } from "../rig/rig";
import { drawnItems } from "../rig/drawnItems";
import { skipWhenMissing } from "../rig/provided";
import { renamedFont } from "./fontFiles";

const unavailable = skipWhenMissing("the windowed-view page tests on the real backend", realBackendUnavailable());
const familyCount = 240;
const catalogCount = 600;

let gf: GoogleFontsService;
let rig: RealRig;
let browser: Browser;
let keys: string[];

async function library(): Promise<LibrarySnapshot> {
  return (await rig.call("load_library")).json as LibrarySnapshot;
}

beforeAll(async () => {
  if (unavailable) return;
  // A catalogue of many families (no files: only the views are looked at).
  gf = await startGoogleFontsService(
    Array.from({ length: catalogCount }, (_, i) => ({ family: `Rig Listed ${String(i).padStart(3, "0")}`, popularity: i + 1, variants: ["400"] })),
  );
  rig = await startRealRig({ env: gf.env });
  // The machine's smallest DejaVu face under many family names of our own.
  const mono = await readFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf");
  for (let i = 0; i < familyCount; i++) {
    const name = `Lumvex Many ${String(i).padStart(3, "0")}`;
    await writeFile(join(rig.backend.fontsDir, `many-${i}.ttf`), renamedFont(mono, name, "Regular"));
  }
  const scanned = (await rig.call("rescan_library")).json as LibrarySnapshot;
  keys = groupFamilies(scanned.fonts).map((g) => g.key);
  expect(keys.length).toBeGreaterThan(familyCount);
  browser = await launchChromium();
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await rig?.close();
  await gf?.close();
});

const quiet = { "lumvex:rescanOnLaunch": "false", "lumvex:sidebarOpen": "true", "lumvex:inspectorOpen": "true" };

async function open(viewMode: string, size = 0, section: unknown = { kind: "all" }) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 700 } });
  await gf.route(context);
  const opened = await openPage(browser, rig, {
    context,
    storage: { ...quiet, "lumvex:viewMode": JSON.stringify(viewMode), "lumvex:size": String(size), "lumvex:section": JSON.stringify(section) },
  });
  await opened.page.locator("[data-family-key]").first().waitFor();
  return opened;
}

/** The drawn items: key, place in the whole list, and whether any of it is within the scroller's visible part. */
const drawn = (page: Page) => page.evaluate(drawnItems);

/** Scrolls the content area by steps of a screen to its end, calling `each` after every step has been drawn. */
async function scrollThrough(page: Page, each: () => Promise<void>) {
  for (let step = 0; step < 200; step++) {
    const end = await page.locator(".mw-content").evaluate(async (el) => {
      el.scrollBy({ top: el.clientHeight - 80 });
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
    });
    await each();
    if (end) return;
  }
  throw new Error("the content area never reached its end");
}

describe.skipIf(unavailable)("windowed views over a long library", () => {
  it.each(["grid", "strips", "list"])("the %s view draws a window, and scrolling shows every family in order", async (viewMode) => {
    const { page, errors, context } = await open(viewMode);
    const first = await drawn(page);
    // A window of the list, not all of it; every item knows the whole count.
    expect(first.length).toBeGreaterThan(10);
    expect(first.length).toBeLessThan(keys.length / 2);
    expect(first.every((d) => d.size === keys.length)).toBe(true);
    expect(first.map((d) => d.key)).toEqual(keys.slice(0, first.length));
    // The scroll height is the whole list's: padding stands for the undrawn items.
    const height = await page.locator(".mw-content").evaluate((el) => el.scrollHeight / el.clientHeight);
    expect(height).toBeGreaterThan(keys.length / first.length);

    const seen = new Set(first.filter((d) => d.visible).map((d) => d.key));
    await scrollThrough(page, async () => {
      const now = await drawn(page);
      // Never a blank screen: the visible part always holds items, each in its place in the model's order.
      expect(now.some((d) => d.visible)).toBe(true);
      for (const d of now) expect(keys[d.pos - 1]).toBe(d.key);
      expect(now.length).toBeLessThan(keys.length / 2);
      for (const d of now) if (d.visible) seen.add(d.key);
    });
    expect([...seen].sort()).toEqual([...keys].sort());
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a tile's stepped face is kept by the grid while the tile is scrolled out of the window and back", async () => {
    const { page, errors, context } = await open("grid");
    const tile = page.locator('[data-family-key="dejavu sans"]');
    await tile.hover();
    const first = await tile.locator(".mw-tile-style").textContent();
    await tile.getByLabel("Next style").click();
    await tile.getByLabel("Next style").click();
    const stepped = await tile.locator(".mw-tile-style").textContent();
    expect(stepped).not.toBe(first);
    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await expect.poll(() => tile.count()).toBe(0);
    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: 0 }));
    await tile.hover();
    expect(await tile.locator(".mw-tile-style").textContent()).toBe(stepped);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("list rows opened into their faces are measured as drawn: the rows below follow, and the scroll height grows", async () => {
    const { page, errors, context } = await open("list");
    const height = () => page.locator(".mw-content").evaluate((el) => el.scrollHeight);
    const closed = await height();
    const opened = ["dejavu sans", "dejavu serif"];
    for (const key of opened) await page.locator(`.mw-row-block:has([data-family-key="${key}"]) button[aria-label="Expand"]`).click();
    const faces = (await library()).fonts.filter((f) => opened.includes(f.family.toLowerCase())).length;
    await expect.poll(height).toBe(closed + faces * 28);
    // Every drawn row block starts where the one above it ends, all the way down and back up.
    const seamless = () =>
      page.evaluate(() => {
        const blocks = [...document.querySelectorAll<HTMLElement>(".mw-rows > .mw-row-block")].map((el) => el.getBoundingClientRect());
        return blocks.every((r, i) => i === 0 || Math.abs(r.top - blocks[i - 1]!.bottom) < 1);
      });
    expect(await seamless()).toBe(true);
    await scrollThrough(page, async () => expect(await seamless()).toBe(true));
    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: 0 }));
    await expect.poll(async () => (await drawn(page))[0]?.key).toBe(keys[0]);
    expect(await seamless()).toBe(true);
    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: 300 }));
    await page.waitForTimeout(200);
    await page.screenshot({ path: screenshotPath("windowed-list-opened") });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("arrow keys cross the window's edge: the target is scrolled to, drawn and selected", async () => {
    const { page, errors, context } = await open("grid");
    const columns = Number(await page.locator(".mw-grid").getAttribute("data-columns"));
    expect(columns).toBeGreaterThan(1);
    await page.locator(`[data-family-key="${keys[1]}"]`).click();
    // Down far past the first window, one row at a time.
    const rows = Math.floor((keys.length - 2) / columns);
    for (let i = 0; i < rows; i++) await page.keyboard.press("ArrowDown");
    const target = 1 + rows * columns;
    await expect.poll(async () => (await drawn(page)).filter((d) => d.selected)).toEqual([
      { key: keys[target], pos: target + 1, size: keys.length, selected: true, visible: true },
    ]);
    expect((await drawn(page)).some((d) => d.key === keys[0])).toBe(false);
    // And back up to the top, then left to the first item.
    for (let i = 0; i < rows; i++) await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowLeft");
    await expect.poll(async () => (await drawn(page)).filter((d) => d.selected).map((d) => [d.key, d.visible])).toEqual([[keys[0], true]]);
    expect(await page.locator(".mw-content").evaluate((el) => el.scrollTop)).toBe(0);

    // In the list the next key walks row by row past the window too.
    await page.keyboard.press("Control+3");
    await page.locator(".mw-row[data-family-key]").first().waitFor();
    for (let i = 0; i < 120; i++) await page.keyboard.press("ArrowDown");
    await expect.poll(async () => (await drawn(page)).filter((d) => d.selected).map((d) => [d.key, d.visible])).toEqual([[keys[120], true]]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("Ctrl+A selects every listed family, and a drag from the last tile carries them all", async () => {
    const created = (await rig.call("create_collection", { name: "Everything", fontIds: [] })).json as { id: string };
    const { page, errors, context } = await open("grid");
    await page.locator(`[data-family-key="${keys[0]}"]`).click();
    await page.keyboard.press("Control+a");
    await expect.poll(() => page.locator(".mw-selection-title").textContent()).toBe(`${keys.length} families selected`);
    // Most of the selection is not in the document.
    expect((await drawn(page)).filter((d) => d.selected).length).toBeLessThan(keys.length / 2);

    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    const last = page.locator(`[data-family-key="${keys[keys.length - 1]}"]`);
    await last.waitFor();
    expect(await last.getAttribute("aria-selected")).toBe("true");
    expect((await drawn(page)).some((d) => d.key === keys[0])).toBe(false);
    await last.dragTo(page.locator(".mw-sidebar-nav .sidebar-item", { hasText: "Everything" }));
    const all = (await library()).fonts.map((f) => f.id).sort();
    await expect
      .poll(async () => [...((await library()).collections.find((c) => c.id === created.id)?.font_ids ?? [])].sort())
      .toEqual(all);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("releases faces far from the viewport beyond the budget, and loads them again when they come back", async () => {
    // Switched off, every face comes through its bytes, and the samples view
    // reads whole faces: 240 of them pass the budget.
    const many = (await library()).fonts.filter((f) => f.family.startsWith("Lumvex Many"));
    expect(many.length * many[0]!.file_size).toBeGreaterThan(48 * 1024 * 1024);
    await rig.call("set_fonts_active", { fontIds: many.map((f) => f.id), active: false });
    try {
      const { page, errors, context, ipcCalls } = await open("strips");
      const reads = () => ipcCalls.filter((k) => k === "read_font_face").length;
      const inDocument = () => page.evaluate(() => [...document.fonts].filter((f) => f.family.replace(/"/g, "").startsWith("lv-")).length);
      const firstKey = keys.find((k) => k.startsWith("lumvex many"))!;
      const firstState = () => page.locator(`[data-family-key="${firstKey}"] .sample`).getAttribute("data-state");
      await expect.poll(firstState).toBe("ready");
      await scrollThrough(page, async () => {
        await page.waitForTimeout(150);
      });
      await expect.poll(reads).toBeGreaterThanOrEqual(many.length - 20);
      // Fewer faces stay in the document than were read: the far ones were released.
      await expect.poll(inDocument).toBeLessThan(many.length - 20);
      const before = reads();
      await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: 0 }));
      await expect.poll(firstState).toBe("ready");
      // The first screen's faces had been released, so they were read again.
      await expect.poll(reads).toBeGreaterThan(before);
      expect(errors).toEqual([]);
      await context.close();
    } finally {
      await rig.call("set_fonts_active", { fontIds: many.map((f) => f.id), active: true });
    }
  });

  it.each(["grid", "strips", "list"])("the catalogue's %s view draws a window too, and the arrow keys walk past it", async (viewMode) => {
    const { page, errors, context } = await open(viewMode, 25, { kind: "google" });
    await expect.poll(() => page.locator("[data-testid=catalog-count]").textContent(), { timeout: 30_000 }).toBe(`${catalogCount} families`);
    await page.locator("[data-family-key]").first().waitFor();
    const first = await drawn(page);
    expect(first.length).toBeLessThan(catalogCount / 2);
    expect(first.every((d) => d.size === catalogCount)).toBe(true);
    // Sorted by popularity: the listed order is the catalogue's.
    const listed = Array.from({ length: catalogCount }, (_, i) => `Rig Listed ${String(i).padStart(3, "0")}`);
    for (const d of first) expect(listed[d.pos - 1]).toBe(d.key);
    await page.locator(`[data-family-key="${listed[0]}"]`).click();
    const steps = viewMode === "grid" ? 40 : 150;
    for (let i = 0; i < steps; i++) await page.keyboard.press("ArrowDown");
    const columns = viewMode === "grid" ? Number(await page.locator(".cb-grid").getAttribute("data-columns")) : 1;
    await expect.poll(async () => (await drawn(page)).filter((d) => d.selected).map((d) => [d.key, d.visible])).toEqual([[listed[steps * columns], true]]);
    expect((await drawn(page)).some((d) => d.key === listed[0])).toBe(false);
    expect(errors).toEqual([]);
    await context.close();
  });
});
