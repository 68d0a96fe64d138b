// The main window in chromium over the real backend: the rig's DejaVu faces
// plus two of the test's own (a variable face and a face whose file breaks
// after the scan), on a temporary library.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

// The backend switches fonts through fontconfig, which takes its time on a busy machine.
const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 15_000, interval: 50 });
import type { Browser, Page } from "playwright-core";
import { groupFamilies } from "../../src/model/families";
import type { LibrarySnapshot } from "../../src/model/types";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type RealRig } from "../rig/rig";
import { skipWhenMissing } from "../rig/provided";
import { brokenCopy, renamedFont } from "./fontFiles";

const unavailable = skipWhenMissing("the main-window page tests on the real backend", realBackendUnavailable());
const dejavu = "/usr/share/fonts/truetype/dejavu";

let rig: RealRig;
let browser: Browser;

async function library(): Promise<LibrarySnapshot> {
  return (await rig.call("load_library")).json as LibrarySnapshot;
}
const facesOf = (snapshot: LibrarySnapshot, family: string) => snapshot.fonts.filter((f) => f.family === family);

beforeAll(async () => {
  if (unavailable) return;
  rig = await startRealRig();
  const fonts = rig.backend.fontsDir;
  const sans = await readFile(join(dejavu, "DejaVuSans.ttf"));
  await writeFile(
    join(fonts, "LumvexTestVariable.ttf"),
    renamedFont(sans, "Lumvex Test Variable", "Regular", [
      { tag: "wght", name: "Weight", min: 100, def: 400, max: 900 },
      { tag: "wdth", name: "Width", min: 0, def: 10, max: 20 },
    ]),
  );
  const mono = await readFile(join(dejavu, "DejaVuSansMono.ttf"));
  const brokenPath = join(fonts, "LumvexBroken.ttf");
  await writeFile(brokenPath, renamedFont(mono, "Lumvex Broken", "Regular"));
  const scanned = (await rig.call("rescan_library")).json as LibrarySnapshot;
  // The broken face is switched off, then its file is spoilt: its preview must read it and fail.
  const broken = facesOf(scanned, "Lumvex Broken");
  expect(broken.length).toBe(1);
  await rig.call("set_fonts_active", { fontIds: broken.map((f) => f.id), active: false });
  await writeFile(brokenPath, brokenCopy(await readFile(brokenPath)));
  browser = await launchChromium();
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await rig?.close();
});

const quiet = { "lumvex:rescanOnLaunch": "false" };

/** Every face on again but the broken one, whatever an earlier test left. */
async function resetLibrary(): Promise<void> {
  const snap = await library();
  await rig.call("set_fonts_active", { fontIds: snap.fonts.filter((f) => f.family !== "Lumvex Broken").map((f) => f.id), active: true });
}

async function open(storage: Record<string, string> = {}, viewport?: { width: number; height: number }, colorScheme: "light" | "dark" = "light") {
  await resetLibrary();
  const opened = await openPage(browser, rig, { storage: { ...quiet, ...storage }, viewport, colorScheme });
  await opened.page.locator("[data-family-key]").first().waitFor();
  return opened;
}

const names = (page: Page) => page.locator("[data-family-key]").evaluateAll((els) => els.map((e) => e.getAttribute("data-family-key")));
const subtitle = (page: Page) => page.locator(".mw-title-sub").textContent();
const title = (page: Page) => page.locator(".mw-title-main").textContent();

describe.skipIf(unavailable)("main window over the real backend", () => {
  it("lists families sorted, searches, and falls back from a section that has gone", async () => {
    const { page, context, errors } = await open({ "lumvex:section": JSON.stringify({ kind: "collection", id: "no-such-id" }) });
    await poll(() => title(page)).toBe("All Fonts");
    await poll(() => page.evaluate(() => localStorage.getItem("lumvex:section"))).toBe('{"kind":"all"}');
    const listed = await names(page);
    expect(listed).toEqual(["dejavu math tex gyre", "dejavu sans", "dejavu sans mono", "dejavu serif", "lumvex broken", "lumvex test variable"]);
    expect(await subtitle(page)).toBe("6 typefaces");

    await page.getByLabel("Search fonts").fill("  MONO ");
    await poll(() => names(page)).toEqual(["dejavu sans mono"]);
    expect(await subtitle(page)).toBe("1 typeface");
    await page.getByLabel("Search fonts").fill("oblique");
    await poll(() => names(page)).toEqual(["dejavu sans", "dejavu sans mono"]);
    await page.getByLabel("Search fonts").fill("nothing like it");
    await poll(() => page.locator(".mw-empty").textContent()).toBe("No fonts match “nothing like it”.");
    // Escape in the field empties it and leaves it.
    await page.getByLabel("Search fonts").press("Escape");
    await poll(() => names(page)).toHaveLength(6);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).not.toBe("Search fonts");

    await page.getByRole("button", { name: "Variable Fonts" }).click();
    await poll(() => names(page)).toEqual(["lumvex test variable"]);
    await page.getByRole("button", { name: "Inactive" }).click();
    await poll(() => names(page)).toEqual(["lumvex broken"]);
    await page.getByRole("button", { name: "Fixed Width" }).click();
    await poll(() => names(page)).toEqual(["dejavu sans mono", "lumvex broken"]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("switches a family off and on, following the backend's report", async () => {
    const { page, context, errors } = await open({ "lumvex:viewMode": '"list"' });
    const serif = page.getByRole("switch", { name: "Activate DejaVu Serif" });
    await poll(() => serif.getAttribute("aria-checked")).toBe("true");
    await serif.click();
    await poll(() => serif.getAttribute("aria-checked")).toBe("false");
    let snapshot = await library();
    expect(facesOf(snapshot, "DejaVu Serif").every((f) => !f.is_active)).toBe(true);
    const mb = Math.floor(snapshot.summary.estimated_memory_saved_mb + 0.5);
    await poll(() => page.locator(".mw-sidebar-footer").textContent()).toBe(`${snapshot.summary.inactive_fonts} inactive · ~${mb} MB saved`);
    // The switch was the switch's alone: no selection, no inspector.
    expect(await page.locator('[aria-selected="true"]').count()).toBe(0);

    await serif.click();
    await poll(() => serif.getAttribute("aria-checked")).toBe("true");
    snapshot = await library();
    expect(facesOf(snapshot, "DejaVu Serif").every((f) => f.is_active)).toBe(true);
    await poll(() => page.locator(".mw-sidebar-footer").textContent()).toBe(`${snapshot.summary.inactive_fonts} inactive · ~0 MB saved`);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("creates, renames while an answer redraws the window, and fills a collection by drag", async () => {
    const { page, context, errors } = await open({ "lumvex:viewMode": '"list"', "lumvex:inspectorOpen": "true" });
    await page.locator('[data-family-key="dejavu sans mono"]').click();
    await page.keyboard.press("Control+n");
    const field = page.getByLabel("Collection name");
    await field.waitFor();
    expect(await field.evaluate((el: HTMLInputElement) => [el.value, el.selectionStart, el.selectionEnd, document.activeElement === el])).toEqual([
      "Untitled Collection",
      0,
      19,
      true,
    ]);
    await page.keyboard.type("Dra");
    // An activation answer arrives while the name is typed: the inspector
    // still shows the focused family, and its switch is used without a click
    // that would take the focus.
    await page.evaluate(() => (document.querySelector('[aria-label="Font info"] [role="switch"]') as HTMLElement | null)?.click());
    await poll(async () => facesOf(await library(), "DejaVu Sans Mono").every((f) => !f.is_active)).toBe(true);
    await poll(() => page.getByRole("switch", { name: "Activate DejaVu Sans Mono" }).getAttribute("aria-checked")).toBe("false");
    await page.keyboard.type("ft");
    expect(await field.evaluate((el: HTMLInputElement) => [el.value, document.activeElement === el])).toEqual(["Draft", true]);
    await page.keyboard.press("Enter");
    await poll(async () => (await library()).collections.map((c) => c.name)).toContain("Draft");
    const draft = (await library()).collections.find((c) => c.name === "Draft")!;
    await poll(() => title(page)).toBe("Draft");

    // Back to All Fonts, and drag a family onto the collection's row.
    await page.getByRole("button", { name: "All Fonts" }).click();
    const tile = page.locator('[data-family-key="dejavu serif"]');
    const row = page.locator(".mw-sidebar-nav .sidebar-item", { hasText: "Draft" });
    await tile.dragTo(row);
    await poll(() => page.locator(".toast").allTextContents()).toContain("Added to “Draft”");
    const serifIds = facesOf(await library(), "DejaVu Serif").map((f) => f.id);
    expect((await library()).collections.find((c) => c.id === draft.id)!.font_ids).toEqual(expect.arrayContaining(serifIds));
    expect(await row.getAttribute("data-drop")).toBeNull();

    // A drop whose value is not a JSON array of face ids is ignored.
    const before = (await library()).collections.find((c) => c.id === draft.id)!.font_ids;
    for (const value of ['{"ids":1}', "not json", "[1,2]", `["${serifIds[0]}", 3]`]) {
      await row.evaluate((el, text) => {
        const data = new DataTransfer();
        data.setData("application/x-lumvex-fonts", text);
        el.dispatchEvent(new DragEvent("dragenter", { dataTransfer: data, bubbles: true, cancelable: true }));
        el.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
      }, value);
    }
    // A drag that does not carry the type is not accepted at all.
    const accepted = await row.evaluate((el) => {
      const data = new DataTransfer();
      data.setData("text/plain", "hello");
      return !el.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    expect(accepted).toBe(false);
    await page.waitForTimeout(300);
    expect((await library()).collections.find((c) => c.id === draft.id)!.font_ids).toEqual(before);
    await poll(() => page.locator(".toast").allTextContents()).not.toContain("Collection name cannot be empty");

    // Backspace in the collection removes the selected families from it.
    await row.click();
    await page.locator('[data-family-key="dejavu serif"]').click();
    await page.keyboard.press("Backspace");
    await poll(async () => (await library()).collections.find((c) => c.id === draft.id)!.font_ids.some((id) => serifIds.includes(id))).toBe(false);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("moves and selects with the keyboard, leaving keys to focused controls", async () => {
    const { page, context, errors, ipcCalls } = await open({ "lumvex:viewMode": '"list"' });
    const selected = () => page.locator('[aria-selected="true"]').evaluateAll((els) => els.map((e) => e.getAttribute("data-family-key")));
    await page.locator("body").click({ position: { x: 600, y: 700 } });
    await page.keyboard.press("ArrowDown");
    await poll(selected).toEqual(["dejavu math tex gyre"]);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await poll(selected).toEqual(["dejavu sans mono"]);
    await page.keyboard.press("ArrowUp");
    await poll(selected).toEqual(["dejavu sans"]);
    await page.locator('[data-family-key="dejavu serif"]').click({ modifiers: ["Shift"] });
    await poll(selected).toEqual(["dejavu sans", "dejavu sans mono", "dejavu serif"]);
    await page.locator('[data-family-key="dejavu sans mono"]').click({ modifiers: ["Control"] });
    await poll(selected).toEqual(["dejavu sans", "dejavu serif"]);
    await poll(() => page.locator(".mw-selection-title").count()).toBe(0);
    await page.keyboard.press("Enter");
    await poll(() => page.locator(".mw-selection-title").textContent()).toBe("2 families selected");
    await page.keyboard.press("Control+a");
    await poll(async () => (await selected()).length).toBe(6);
    await page.keyboard.press("Escape");
    await poll(selected).toEqual([]);

    // ⌘F (Ctrl here) from anywhere focuses the search field with its text
    // selected; ⌘A in the field is the field's; ⌘1–⌘3 and ⌘I work from it.
    await page.getByLabel("Search fonts").fill("dejavu");
    await page.locator('[data-family-key="dejavu serif"]').click();
    await page.keyboard.press("Control+f");
    expect(await page.evaluate(() => {
      const el = document.activeElement as HTMLInputElement;
      return [el.getAttribute("aria-label"), el.selectionStart, el.selectionEnd];
    })).toEqual(["Search fonts", 0, 6]);
    await page.keyboard.press("Control+a");
    expect(await selected()).toEqual(["dejavu serif"]);
    await page.keyboard.press("Control+1");
    await poll(() => page.locator(".mw-content").getAttribute("data-view")).toBe("grid");
    await page.keyboard.press("Control+2");
    await poll(() => page.locator(".mw-content").getAttribute("data-view")).toBe("strips");
    await page.keyboard.press("Control+3");
    await poll(() => page.locator(".mw-content").getAttribute("data-view")).toBe("list");
    const inspector = () => page.getByRole("complementary", { name: "Font info" }).count();
    const shown = await inspector();
    await page.keyboard.press("Control+i");
    await poll(inspector).toBe(shown === 0 ? 1 : 0);
    await page.keyboard.press("Control+i");
    await poll(inspector).toBe(shown);
    await page.getByLabel("Search fonts").press("Escape");
    await page.keyboard.press("Escape");
    await poll(selected).toEqual([]);

    // Space on a focused button is the button's: the sidebar hides, nothing is switched.
    await page.locator('[data-family-key="dejavu serif"]').click();
    await page.getByLabel("Hide sidebar").focus();
    const before = ipcCalls.filter((k) => k === "set_fonts_active").length;
    await page.keyboard.press(" ");
    await poll(() => page.getByLabel("Hide sidebar").count()).toBe(0);
    await page.waitForTimeout(300);
    expect(ipcCalls.filter((k) => k === "set_fonts_active").length).toBe(before);
    // Arrow keys on the size slider move the slider, not the selection.
    await page.getByLabel("Preview size").focus();
    await page.keyboard.press("ArrowRight");
    await poll(() => page.evaluate(() => localStorage.getItem("lumvex:size"))).toBe("26");
    expect(await selected()).toEqual(["dejavu serif"]);
    // Space with the selection on the page switches it.
    await page.locator('[data-family-key="dejavu serif"]').click();
    await page.keyboard.press(" ");
    await poll(async () => facesOf(await library(), "DejaVu Serif").every((f) => !f.is_active)).toBe(true);
    // The page follows its own answer, not the backend's state.
    await poll(() => page.locator(".mw-content").getByRole("switch", { name: "Activate DejaVu Serif" }).getAttribute("aria-checked")).toBe("false");
    await page.keyboard.press(" ");
    await poll(async () => facesOf(await library(), "DejaVu Serif").every((f) => f.is_active)).toBe(true);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("takes the results as one Tab stop: Down from the search enters them, Tab leaves them, the family keys act from an item's switch", async () => {
    // The inspector is open, so the results are not the page's last stop.
    const { page, context, errors, ipcCalls } = await open({ "lumvex:viewMode": '"list"', "lumvex:inspectorOpen": "true" });
    const focusedKey = () =>
      page.evaluate(() => {
        const a = document.activeElement;
        return a?.matches(".mw-content [data-family-key]") ? a.getAttribute("data-family-key") : null;
      });
    const activeLabel = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
    const selected = () => page.locator('[aria-selected="true"]').evaluateAll((els) => els.map((e) => e.getAttribute("data-family-key")));
    await page.keyboard.press("Control+f");
    await page.keyboard.type("dejavu s");
    await poll(() => names(page)).toEqual(["dejavu sans", "dejavu sans mono", "dejavu serif"]);
    await page.keyboard.press("ArrowDown");
    await poll(focusedKey).toBe("dejavu sans");
    expect(await selected()).toEqual(["dejavu sans"]);
    await page.keyboard.press("ArrowDown");
    await poll(focusedKey).toBe("dejavu sans mono");
    expect(await selected()).toEqual(["dejavu sans mono"]);
    // Tab leaves the results past every item's switch, into the inspector;
    // Shift+Tab comes back to the same item.
    await page.keyboard.press("Tab");
    await poll(() => page.evaluate(() => !!document.activeElement?.closest(".mw-inspector"))).toBe(true);
    await page.keyboard.press("Shift+Tab");
    await poll(focusedKey).toBe("dejavu sans mono");
    // Shift+Tab from an item leaves to the search field, and Tab from there enters at the focused family.
    await page.keyboard.press("Shift+Tab");
    await poll(activeLabel).toBe("Search fonts");
    await page.keyboard.press("Tab");
    await poll(focusedKey).toBe("dejavu sans mono");
    // With the focus on a control inside an item, Enter is the results'
    // (show the inspector), not a press of the switch.
    await page.keyboard.press("Control+a");
    await poll(async () => (await selected()).length).toBe(3);
    const serifSwitch = page.locator('[data-family-key="dejavu serif"] [role="switch"]');
    await serifSwitch.focus();
    const switched = ipcCalls.filter((k) => k === "set_fonts_active").length;
    await page.keyboard.press("Enter");
    await page.waitForTimeout(300);
    expect(ipcCalls.filter((k) => k === "set_fonts_active").length).toBe(switched);
    expect(await serifSwitch.getAttribute("aria-checked")).toBe("true");
    expect(await page.locator(".mw-selection-title").textContent()).toBe("3 families selected");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("previews every face in its own font once near the scroller, and a broken file falls back", async () => {
    // One column of 200 px tiles in a 420 px window: the third row lies below
    // the scroller's visible part but within 300 px of it; the fourth beyond.
    const { page, context, errors, ipcCalls } = await open({ "lumvex:size": "100", "lumvex:sidebarOpen": "false" }, { width: 300, height: 420 });
    const state = (key: string) => page.locator(`[data-family-key="${key}"] .sample`).getAttribute("data-state");
    const family = (key: string) => page.locator(`[data-family-key="${key}"] .sample`).evaluate((el) => getComputedStyle(el).fontFamily);
    const keys = await names(page);
    await poll(() => state(keys[0]!)).toBe("ready");
    await poll(() => state(keys[2]!)).toBe("ready");
    await page.waitForTimeout(500);
    // The rows beyond are idle where they are drawn at all: the window draws
    // only the rows within a screen, so the rest are not in the document.
    expect(keys.length).toBeGreaterThan(3);
    expect(keys.length).toBeLessThan(groupFamilies((await library()).fonts).length);
    for (const key of keys.slice(3)) expect(await state(key!)).toBe("idle");
    expect(ipcCalls).not.toContain("read_font_face");
    // DejaVu is drawn by its own face under its alias.
    expect(await family(keys[1]!)).toMatch(/^"?lv-[0-9a-f-]{36}"?, system-ui$/);
    expect(await page.evaluate((id) => [...document.fonts].some((f) => f.family.replace(/"/g, "") === `lv-${id}` && f.status === "loaded"), (await library()).fonts.find((f) => f.family === "DejaVu Math TeX Gyre")!.id)).toBe(true);

    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await poll(() => state("lumvex test variable")).toBe("ready");
    await poll(() => state("lumvex broken")).toBe("ready");
    // The variable face is active in the library but known to the browser's
    // system by none of its names: no local face stands in for it, and only
    // the glyphs of its sample were read. The broken face, which the
    // subsetter cannot cut, was then read whole, and is drawn by its family name.
    await poll(() => ipcCalls.filter((k) => k === "read_font_face_subset").length).toBe(2);
    await poll(() => ipcCalls.filter((k) => k === "read_font_face").length).toBe(1);
    expect(await family("lumvex test variable")).toMatch(/^"?lv-[0-9a-z]+-[0-9a-f-]{36}"?, system-ui$/);
    expect(await family("lumvex broken")).toBe('"Lumvex Broken", system-ui');
    // "Ready" means drawn in the face: the sample is not as wide as in the fallback.
    const widths = await page.locator('[data-family-key="lumvex test variable"] .sample').evaluate((el) => {
      const fallback = el.cloneNode(true) as HTMLElement;
      fallback.style.fontFamily = "system-ui";
      el.parentElement!.append(fallback);
      const out = [el.getBoundingClientRect().width, fallback.getBoundingClientRect().width];
      fallback.remove();
      return out;
    });
    expect(widths[0]).not.toBeCloseTo(widths[1]!, 0);
    // Scrolling back loads nothing again.
    await page.locator(".mw-content").evaluate((el) => el.scrollTo({ top: 0 }));
    await page.waitForTimeout(300);
    expect(ipcCalls.filter((k) => k === "read_font_face").length).toBe(1);
    expect(ipcCalls.filter((k) => k === "read_font_face_subset").length).toBe(2);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("inspects a variable face with its axes and the face's metadata", async () => {
    const { page, context, errors } = await open({ "lumvex:inspectorOpen": "true" });
    await page.locator('[data-family-key="lumvex test variable"]').click();
    const panel = page.getByRole("complementary", { name: "Font info" });
    await poll(() => panel.locator("h2").textContent()).toBe("Lumvex Test Variable");
    const face = facesOf(await library(), "Lumvex Test Variable")[0]!;
    const rows = await panel.locator(".mw-info-row").evaluateAll((els) =>
      els.map((e) => [e.children[0]?.textContent, e.children[1]?.textContent]),
    );
    expect(rows.slice(0, 5)).toEqual([
      ["Style", "Regular"],
      ["Full name", "Lumvex Test Variable Regular"],
      ["PostScript", "LumvexTestVariable-Regular"],
      ["Kind", "TrueType (Variable)"],
      ["Version", "1.000"],
    ]);
    expect(rows.map((r) => r[0])).toContain("Location");
    expect(rows.find((r) => r[0] === "Location")![1]).toContain(face.path);
    const weight = panel.getByRole("slider", { name: "Weight" });
    const width = panel.getByRole("slider", { name: "Width" });
    expect(await weight.evaluate((el: HTMLInputElement) => [el.min, el.max, el.step, el.value, el.style.getPropertyValue("--fill")])).toEqual([
      "100",
      "900",
      "1",
      "400",
      "37.5%",
    ]);
    expect(await width.evaluate((el: HTMLInputElement) => [el.step, el.value])).toEqual(["0.1", "10"]);
    await weight.fill("650");
    const preview = panel.getByLabel("Preview text");
    await poll(() => preview.evaluate((el) => el.style.fontVariationSettings)).toBe('"wght" 650');
    await poll(() => preview.getAttribute("data-state")).toBe("ready");
    await poll(() => panel.locator(".mw-axis-line").first().textContent()).toBe("Weight650.0");
    // Typing in the preview changes the shared preview text.
    await preview.fill("Hamburgefonstiv");
    await poll(() => page.evaluate(() => localStorage.getItem("lumvex:previewText"))).toBe('"Hamburgefonstiv"');
    for (const scheme of ["light", "dark"] as const) {
      await page.emulateMedia({ colorScheme: scheme });
      const path = screenshotPath(`main-inspector-variable-${scheme}`);
      if (path) await page.screenshot({ path });
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  it("keeps a tile's stepped face by id when the library answers its faces in another order", async () => {
    const { page, context, errors } = await open({ "lumvex:inspectorOpen": "true" });
    const tile = page.locator('[data-family-key="dejavu serif"]');
    await tile.click();
    await tile.hover();
    await tile.getByLabel("Next style").click();
    await tile.getByLabel("Next style").click();
    const stepped = await tile.locator(".mw-tile-style").textContent();
    const rows = () => page.locator(".mw-style-row").allTextContents();
    const before = await rows();
    // Another window's rescan: the same faces in the opposite order.
    const reordered = await library();
    reordered.fonts.reverse();
    await rig.call("plugin:event|emit", { event: "lumvex://library-changed", payload: reordered });
    await poll(rows).toEqual([...before].reverse());
    await tile.hover();
    expect(await tile.locator(".mw-tile-style").textContent()).toBe(stepped);
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each(["grid", "strips", "list"])("draws the %s view in light and dark", async (view) => {
    for (const scheme of ["light", "dark"] as const) {
      const { page, context, errors } = await open({ "lumvex:viewMode": JSON.stringify(view), "lumvex:inspectorOpen": "true" }, undefined, scheme);
      await page.locator('[data-family-key="dejavu sans"]').click();
      await poll(() => page.locator(".sample[data-state=loading], .sample[data-state=idle]").count()).toBe(0);
      const path = screenshotPath(`main-${view}-${scheme}`);
      if (path) await page.screenshot({ path });
      expect(errors).toEqual([]);
      await context.close();
    }
  });
});

