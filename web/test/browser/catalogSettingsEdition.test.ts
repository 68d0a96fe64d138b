// The catalogue browser and inspector, the smart-collection sheet, the
// settings window and the edition views in chromium, against the real
// backend: lumvex_bridge_server on a temporary library of real fonts, its
// Google Fonts service pointed at the rig's local HTTPS service (which also
// answers the page's style-sheet requests). Dialogs and context menus are
// answered by the rig's stand-ins.
import { existsSync, mkdirSync, readFileSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import type { Collection, Font, LibrarySnapshot, SmartCollection } from "../../src/model/types";
import { dejavuFolder } from "../rig/realBackend";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type OpenedPage, type RealRig } from "../rig/rig";
import { skipWhenMissing } from "../rig/provided";
import { startGoogleFontsService, type GoogleFontsService } from "../rig/googleFontsService";
import { renamedFont } from "../rig/renamedFont";
import { installShellStandIns, type ShellStandIns } from "../rig/shellStandIns";

const unavailable = skipWhenMissing("the catalogue, settings and edition page tests", realBackendUnavailable());

const dv = (name: string) => join(dejavuFolder, name);
/** The records of a CSV text: fields split at commas, quoted fields may hold commas, quotes and line breaks. */
function csvRecords(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (field += '"'), i++;
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") record.push(field), (field = "");
    else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") i++;
      record.push(field), records.push(record), (record = []), (field = "");
    } else field += c;
  }
  if (field !== "" || record.length > 0) record.push(field), records.push(record);
  return records;
}

const staleRefreshText = "Couldn’t reach Google Fonts. The saved catalog is older than a day.";

describe.skipIf(unavailable)("catalogue, sheet, settings and edition views against the real backend", () => {
  let rig: RealRig;
  let gf: GoogleFontsService;
  let browser: Browser;

  beforeAll(async () => {
    gf = await startGoogleFontsService([
      {
        family: "Rig Serif",
        category: "Serif",
        popularity: 2,
        trending: 3,
        designers: ["Rig Foundry"],
        subsets: ["latin", "cyrillic"],
        dateAdded: "2021-02-03",
        lastModified: "2024-05-06",
        files: [
          { filename: "RigSerif-Regular.ttf", source: dv("DejaVuSerif.ttf"), style: "Regular", weight: 400 },
          { filename: "RigSerif-Bold.ttf", source: dv("DejaVuSerif-Bold.ttf"), style: "Bold", weight: 700 },
        ],
      },
      {
        family: "Rig Mono",
        category: "Monospace",
        popularity: 1,
        subsets: ["latin"],
        files: [{ filename: "RigMono-Regular.ttf", source: dv("DejaVuSansMono.ttf"), style: "Regular", weight: 400 }],
      },
      { family: "Rig Kana", category: "Sans Serif", subsets: ["japanese", "latin-ext"], variants: ["400"] },
    ]);
    rig = await startRealRig({ env: gf.env });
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
    await gf?.close();
  });

  const library = async () => (await rig.call("load_library")).json as LibrarySnapshot;
  const emit = (event: string, payload: unknown) => rig.call("plugin:event|emit", { event, payload });

  interface Opened extends OpenedPage {
    stand: ShellStandIns;
  }

  async function newContext(colorScheme: "light" | "dark" = "light"): Promise<{ context: BrowserContext; stand: ShellStandIns }> {
    const context = await browser.newContext({ colorScheme, viewport: { width: 1200, height: 780 } });
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: rig.url });
    await gf.route(context);
    const stand = await installShellStandIns(context, emit, (path) => rig.grantSavePath(path));
    return { context, stand };
  }

  async function open(
    window: "main" | "settings",
    storage: Record<string, unknown> = {},
    within?: { context: BrowserContext; stand: ShellStandIns },
    colorScheme: "light" | "dark" = "light",
  ): Promise<Opened> {
    const { context, stand } = within ?? (await newContext(colorScheme));
    const seeded: Record<string, string> = { "lumvex:rescanOnLaunch": "false" };
    for (const [key, value] of Object.entries(storage)) seeded[`lumvex:${key}`] = JSON.stringify(value);
    const opened = await openPage(browser, rig, { window, context, storage: seeded });
    // The settings window's own size.
    if (window === "settings") await opened.page.setViewportSize({ width: 640, height: 560 });
    return { ...opened, stand };
  }

  /** Waits until the page has subscribed to the window events, so the rig's events reach it. */
  async function subscribed(opened: OpenedPage, count: number) {
    await expect.poll(() => opened.ipcCalls.filter((k) => k === "plugin:event|listen").length, { timeout: 10_000 }).toBeGreaterThanOrEqual(count);
    // The event stream is opened by the shell stand-in at load; give it a moment to connect.
    await opened.page.waitForTimeout(300);
  }

  const toast = (page: Page, text: string) => page.locator(".toast-message", { hasText: text });

  async function shot(page: Page, name: string) {
    const path = screenshotPath(name);
    if (!path) return;
    await page.waitForTimeout(400); // entrance animations and fades end first
    await page.screenshot({ path });
  }

  /**
   * What the elements `selectors` name look like in `scheme`: the page follows the scheme, the window's text takes the
   * scheme's text colour, and each element's text and backdrop (its own background or the nearest one painted behind it)
   * are light on dark in the dark appearance and dark on light in the light one.
   */
  async function expectAppearance(page: Page, scheme: "light" | "dark", selectors: string[]) {
    const facts = await page.evaluate((selectors) => {
      // Computed colours read "rgb(a)(0-255 …)" or "color(srgb 0-1 … / a)"; answers [r, g, b] in 0-1 and alpha.
      const parse = (text: string) => {
        const n = (text.match(/-?[\d.]+(e-?\d+)?/g) ?? []).map(Number);
        const scale = text.startsWith("color(") ? 1 : 255;
        return { rgb: [n[0]! / scale, n[1]! / scale, n[2]! / scale], alpha: n.length > 3 ? n[3]! : 1 };
      };
      const luminance = ([r, g, b]: number[]) => {
        const lin = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * lin(r!) + 0.7152 * lin(g!) + 0.0722 * lin(b!);
      };
      const backdrop = (el: Element | null): number | null => {
        for (; el; el = el.parentElement) {
          const bg = parse(getComputedStyle(el).backgroundColor);
          if (bg.alpha >= 0.5) return luminance(bg.rgb);
        }
        return null;
      };
      return {
        dark: matchMedia("(prefers-color-scheme: dark)").matches,
        windowText: getComputedStyle(document.querySelector("[data-window]")!).color,
        elements: selectors.map((selector) => {
          const el = document.querySelector(selector);
          return el ? { selector, text: luminance(parse(getComputedStyle(el).color).rgb), backdrop: backdrop(el) } : { selector };
        }),
      };
    }, selectors);
    expect(facts.dark).toBe(scheme === "dark");
    expect(facts.windowText).toBe(scheme === "dark" ? "rgba(255, 255, 255, 0.9)" : "rgba(0, 0, 0, 0.88)");
    for (const e of facts.elements) {
      expect(e, `${e.selector} in the ${scheme} appearance`).toMatchObject({ text: expect.any(Number), backdrop: expect.any(Number) });
      const { text, backdrop } = e as { text: number; backdrop: number };
      if (scheme === "dark") expect([text > 0.5, backdrop < 0.1], `${e.selector}: light text on a dark backdrop`).toEqual([true, true]);
      else expect([text < 0.1, backdrop > 0.5], `${e.selector}: dark text on a light backdrop`).toEqual([true, true]);
    }
  }

  /** Delays the page's calls of one command until `release` is called. */
  async function holdCommand(page: Page | BrowserContext, key: string) {
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    let held = 0;
    await page.route(`**/ipc/${encodeURIComponent(key)}`, async (route) => {
      held += 1;
      await released;
      await route.continue();
    });
    return { release, held: () => held, stop: () => page.unroute(`**/ipc/${encodeURIComponent(key)}`) };
  }

  // --- Settings: Google Fonts tab ---------------------------------------------

  it("Google Fonts tab: not downloaded yet, then Refresh Now updates it and the main window fetches again", async () => {
    const main = await open("main");
    await subscribed(main, 3);
    const settings = await open("settings", {}, { context: main.context, stand: main.stand });
    await settings.page.getByRole("tab", { name: "Google Fonts" }).click();
    await expect.poll(() => settings.page.getByTestId("catalog-detail").textContent()).toBe("Not downloaded yet");
    await expect.poll(() => settings.ipcCalls.filter((k) => k === "plugin:window|set_title").length).toBeGreaterThan(0);
    const fetchesBefore = main.ipcCalls.filter((k) => k === "get_google_fonts").length;
    await settings.page.getByRole("button", { name: "Refresh Now" }).click();
    await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("Catalog updated.");
    expect(await settings.page.getByTestId("catalog-detail").textContent()).toBe("3 families");
    // "lumvex://catalog-changed" made the main window ask again.
    await expect.poll(() => main.ipcCalls.filter((k) => k === "get_google_fonts").length).toBe(fetchesBefore + 1);
    await shot(settings.page, "settings-google-light");
  });

  it("Refresh Now with the service down and a day-old catalogue says it is stale and tells nobody", async () => {
    const main = await open("main");
    await subscribed(main, 3);
    const settings = await open("settings", {}, { context: main.context, stand: main.stand });
    await settings.page.getByRole("tab", { name: "Google Fonts" }).click();
    await expect.poll(() => settings.page.getByTestId("catalog-detail").textContent()).toBe("3 families");
    const cache = join(rig.backend.dataDir, "google-fonts-metadata.json");
    expect(existsSync(cache)).toBe(true);
    const twoDaysAgo = new Date(Date.now() - 2 * 86_400_000);
    utimesSync(cache, twoDaysAgo, twoDaysAgo);
    gf.failCatalog = true;
    try {
      const fetchesBefore = main.ipcCalls.filter((k) => k === "get_google_fonts").length;
      await settings.page.getByRole("button", { name: "Refresh Now" }).click();
      await expect.poll(() => settings.page.getByRole("status").textContent()).toBe(staleRefreshText);
      expect(await settings.page.getByTestId("catalog-detail").textContent()).toBe("3 families · older than a day");
      expect(await settings.page.getByRole("status").getAttribute("data-error")).toBe("true");
      await settings.page.waitForTimeout(500);
      expect(main.ipcCalls.filter((k) => k === "get_google_fonts").length).toBe(fetchesBefore);
      await shot(settings.page, "settings-google-stale-light");
    } finally {
      gf.failCatalog = false;
    }
    // A successful refresh afterwards makes the catalogue fresh again.
    await settings.page.getByRole("button", { name: "Refresh Now" }).click();
    await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("Catalog updated.");
  });

  it("Refresh Now with the service down and a catalogue under a day old says the saved one is shown, and tells nobody", async () => {
    const fresh = await rig.call("get_google_fonts", { forceRefresh: true });
    expect(fresh.status, fresh.text).toBe(200);
    const main = await open("main");
    await subscribed(main, 3);
    const settings = await open("settings", {}, { context: main.context, stand: main.stand });
    await settings.page.getByRole("tab", { name: "Google Fonts" }).click();
    await expect.poll(() => settings.page.getByTestId("catalog-detail").textContent()).toBe("3 families");
    gf.failCatalog = true;
    try {
      const fetchesBefore = main.ipcCalls.filter((k) => k === "get_google_fonts").length;
      await settings.page.getByRole("button", { name: "Refresh Now" }).click();
      await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("Couldn’t reach Google Fonts. The catalog shown is the saved one.");
      expect(await settings.page.getByRole("status").getAttribute("data-error")).toBe("true");
      expect(await settings.page.getByTestId("catalog-detail").textContent()).toBe("3 families");
      await settings.page.waitForTimeout(500);
      expect(main.ipcCalls.filter((k) => k === "get_google_fonts").length).toBe(fetchesBefore);
    } finally {
      gf.failCatalog = false;
    }
  });

  it("Browse Catalog with the service down and a day-old catalogue asks once per visit, marks it, and says so on a refresh", async () => {
    // The saved copy is two days old and the service is down: every answer is stale.
    const fresh = await rig.call("get_google_fonts", { forceRefresh: true });
    expect(fresh.status, fresh.text).toBe(200);
    const cache = join(rig.backend.dataDir, "google-fonts-metadata.json");
    const twoDaysAgo = new Date(Date.now() - 2 * 86_400_000);
    utimesSync(cache, twoDaysAgo, twoDaysAgo);
    gf.failCatalog = true;
    try {
      const stale = await rig.call("get_google_fonts", { forceRefresh: true });
      expect((stale.json as { is_stale: boolean }).is_stale).toBe(true);
      const { page, ipcCalls } = await open("main", { section: { kind: "google" }, viewMode: "grid" });
      const catalogCalls = () => ipcCalls.filter((k) => k === "get_google_fonts").length;
      await expect.poll(() => page.getByTestId("catalog-count").textContent()).toBe("3 families");
      await expect.poll(() => page.locator(".mw-title").textContent()).toContain("3 families · older than a day");
      // The cached copy at start, then this visit's one automatic load; the
      // stale answer is shown and asks nothing more.
      await expect.poll(catalogCalls).toBe(2);
      await page.waitForTimeout(2_000);
      expect(catalogCalls()).toBe(2);
      // Another visit asks once more.
      await page.locator("aside button", { hasText: "All Fonts" }).click();
      await page.locator("aside button", { hasText: "Browse Catalog" }).click();
      await expect.poll(catalogCalls).toBe(3);
      await page.waitForTimeout(1_000);
      expect(catalogCalls()).toBe(3);
      // The user's refresh asks, and says the saved copy is what is shown.
      await page.getByRole("button", { name: "Refresh Catalog (Ctrl+R)" }).click();
      await expect.poll(() => page.locator(".toast-message").filter({ hasText: staleRefreshText }).count()).toBe(1);
      expect(catalogCalls()).toBe(4);
    } finally {
      gf.failCatalog = false;
    }
  });

  // --- Catalogue browser and inspector ----------------------------------------

  it("installs a family from the catalogue: its faces appear in the library, active; removing it takes them away", async () => {
    const { page, stand } = await open("main", { section: { kind: "google" }, viewMode: "grid", inspectorOpen: true });
    await expect.poll(() => page.getByTestId("catalog-count").textContent()).toBe("3 families");
    // Most popular first; Rig Kana (no ranking) last, drawn with its Japanese glyph.
    expect(await page.locator("[data-family-key]").evaluateAll((els) => els.map((e) => e.getAttribute("data-family-key")))).toEqual([
      "Rig Mono",
      "Rig Serif",
      "Rig Kana",
    ]);
    expect(await page.locator('[data-family-key="Rig Kana"] .sample').textContent()).toBe("あ");
    await page.getByRole("button", { name: "Serif", exact: true }).click();
    await expect.poll(() => page.getByTestId("catalog-count").textContent()).toBe("1 of 3");
    await page.getByRole("button", { name: "Serif", exact: true }).click();
    await expect.poll(() => page.getByTestId("catalog-count").textContent()).toBe("3 families");
    // The tile's preview came from the rig's style-sheet stand-in.
    await expect.poll(() => page.locator('[data-family-key="Rig Serif"] .sample').getAttribute("data-state")).toBe("ready");
    expect(gf.requests.some((r) => r.startsWith("/css2?") && r.includes("family=Rig+Serif") && r.includes("&text=Aa"))).toBe(true);

    const tile = page.locator('[data-family-key="Rig Serif"]');
    await tile.hover();
    await page.getByRole("button", { name: "Install Rig Serif" }).click();
    await expect.poll(() => toast(page, "Installed Rig Serif").count()).toBe(1);
    // The click on Install selected nothing.
    expect(await tile.getAttribute("data-selected")).toBe("false");
    await expect.poll(() => tile.locator(".cb-installed").count()).toBe(1);
    const installed = (await library()).fonts.filter((f) => f.family === "Rig Serif");
    expect(installed.map((f) => [f.style, f.source, f.is_active]).sort()).toEqual([
      ["Bold", "google_fonts", true],
      ["Regular", "google_fonts", true],
    ]);

    await tile.click();
    const inspector = page.locator('[data-mount="catalog-inspector"]');
    await expect.poll(() => inspector.locator("h2").textContent()).toBe("Rig Serif");
    expect(await page.locator(".ci-style").evaluateAll((els) => els.map((e) => e.textContent))).toEqual(["Regular400", "Bold700"]);
    await shot(page, "catalog-grid-inspector-light");

    stand.messageAnswer = true;
    await inspector.getByRole("button", { name: "Remove" }).click();
    await expect.poll(() => inspector.getByRole("button", { name: "Install" }).count()).toBe(1);
    const question = stand.calls["plugin:dialog|message"]!.at(-1) as Record<string, unknown>;
    expect(question).toMatchObject({ title: "Remove Google Font", okLabel: "Remove", cancelLabel: "No", kind: "warning" });
    expect((await library()).fonts.filter((f) => f.family === "Rig Serif")).toEqual([]);
  });

  it.each(["light", "dark"] as const)("shows the three catalogue views (%s)", async (scheme) => {
    for (const viewMode of ["grid", "strips", "list"]) {
      const { page, context } = await open("main", { section: { kind: "google" }, viewMode, inspectorOpen: true }, undefined, scheme);
      await expect.poll(() => page.getByTestId("catalog-count").textContent()).toBe("3 families");
      await page.locator('[data-family-key="Rig Serif"]').click();
      await expect.poll(() => page.locator('[data-mount="catalog-inspector"] textarea').getAttribute("data-state")).toBe("ready");
      if (viewMode === "strips") {
        // Latin families show the preview text, the others their glyphs.
        expect(await page.locator('[data-family-key="Rig Serif"] .cb-strip-sample').textContent()).toBe("The quick brown fox jumps over the lazy dog");
        expect(await page.locator('[data-family-key="Rig Kana"] .cb-strip-sample').textContent()).toBe("あ");
      }
      if (viewMode === "list") {
        expect(await page.locator('[data-family-key="Rig Serif"]').textContent()).toContain("Latin, Cyrillic");
      }
      await shot(page, `catalog-${viewMode}-${scheme}`);
      await context.close();
    }
  });

  // --- Smart-collection sheet ---------------------------------------------------

  it("the sheet creates a smart collection that filters the library, and edits it", async () => {
    const fonts = (await library()).fonts;
    const familiesWith = (pred: (f: Font) => boolean) => [...new Set(fonts.filter(pred).map((f) => f.family.toLowerCase()))].sort();
    const { page, stand, ipcCalls } = await open("main", { section: { kind: "all" }, viewMode: "list" });
    await expect.poll(() => page.locator("[data-family-key]").count()).toBeGreaterThan(0);
    await page.getByRole("button", { name: "New Smart Collection…" }).click();
    const sheet = page.getByRole("dialog", { name: "New Smart Collection" });
    await expect.poll(() => sheet.count()).toBe(1);
    // The name is selected, so typing replaces it; a web view that puts its
    // caret back when the window regains focus does not undo that.
    const nameSelection = () =>
      page.evaluate(() => {
        const field = document.activeElement as HTMLInputElement;
        return [field.value, field.selectionStart, field.selectionEnd];
      });
    await expect.poll(nameSelection).toEqual(["Untitled Smart Collection", 0, 25]);
    await page.evaluate(() => {
      (document.activeElement as HTMLInputElement).setSelectionRange(25, 25);
      window.dispatchEvent(new FocusEvent("focus"));
    });
    expect(await nameSelection()).toEqual(["Untitled Smart Collection", 0, 25]);
    expect(await sheet.getByTestId("smart-summary").textContent()).toBe("No fonts match these conditions.");
    const create = sheet.getByRole("button", { name: "Create" });
    expect(await create.isDisabled()).toBe(true);
    await page.keyboard.type("Serif Faces");
    await sheet.getByLabel("Value").fill("serif");
    const serif = familiesWith((f) => f.family.toLowerCase().includes("serif"));
    await expect.poll(() => sheet.getByTestId("smart-summary").textContent()).toMatch(new RegExp(`^Matches ${serif.length} famil`));
    // A second condition, removed again: the focus stays inside the sheet.
    await sheet.getByRole("button", { name: "Add condition" }).click();
    expect(await sheet.getByRole("group", { name: "Condition" }).count()).toBe(2);
    await sheet.getByRole("button", { name: "Remove condition" }).nth(1).click();
    expect(await sheet.getByRole("group", { name: "Condition" }).count()).toBe(1);
    expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);
    await expectAppearance(page, "light", ['[role="dialog"] .ss-title', '[data-testid="smart-summary"]']);
    await shot(page, "sheet-new-light");

    // Save cannot submit twice: while the first request runs, more clicks and Enter do nothing.
    const held = await holdCommand(page, "create_smart_collection");
    await create.click();
    await create.click({ force: true });
    await sheet.getByLabel("Value").press("Enter");
    await page.waitForTimeout(300);
    expect(await create.isDisabled()).toBe(true);
    held.release();
    await expect.poll(() => sheet.count()).toBe(0);
    await held.stop();
    expect(ipcCalls.filter((k) => k === "create_smart_collection")).toHaveLength(1);
    const stored = (await library()).smart_collections.filter((s) => s.name === "Serif Faces");
    expect(stored).toHaveLength(1);
    expect(stored[0]!.rules).toEqual([{ field: "family", op: "contains", value: "serif" }]);
    // The new smart collection is shown and filters the library.
    const listed = () => page.locator("[data-family-key]").evaluateAll((els) => els.map((e) => e.getAttribute("data-family-key")!).sort());
    await expect.poll(listed).toEqual(serif);

    // Edit through the smart collection's context menu: add "Weight is greater than 600".
    stand.menuChoice = "Edit Smart Collection…";
    await page.getByRole("button", { name: "Serif Faces" }).click({ button: "right" });
    const edit = page.getByRole("dialog", { name: "Edit Smart Collection" });
    await expect.poll(() => edit.count()).toBe(1);
    expect(await edit.getByLabel("Smart collection name").inputValue()).toBe("Serif Faces");
    await edit.getByRole("button", { name: "Add condition" }).click();
    const second = edit.getByRole("group", { name: "Condition" }).nth(1);
    await second.getByLabel("Attribute").selectOption("weight");
    await second.getByLabel("Comparison").selectOption("greater_than");
    await second.getByLabel("Value").fill("600");
    const bold = familiesWith((f) => f.family.toLowerCase().includes("serif") && f.weight > 600);
    await expect.poll(() => edit.getByTestId("smart-summary").textContent()).toMatch(new RegExp(`^Matches ${bold.length} famil`));
    await shot(page, "sheet-edit-light");
    await edit.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => edit.count()).toBe(0);
    const updated = (await library()).smart_collections.find((s: SmartCollection) => s.name === "Serif Faces")!;
    expect(updated.rules).toEqual([
      { field: "family", op: "contains", value: "serif" },
      { field: "weight", op: "greater_than", value: "600" },
    ]);
    await expect.poll(listed).toEqual(bold);
  });

  it("the sheet in the dark appearance; Escape closes it without storing", async () => {
    const { page, ipcCalls } = await open("main", { section: { kind: "all" } }, undefined, "dark");
    await expect.poll(() => page.locator("[data-family-key]").count()).toBeGreaterThan(0);
    await page.getByRole("button", { name: "New Smart Collection…" }).click();
    const sheet = page.getByRole("dialog", { name: "New Smart Collection" });
    await sheet.getByLabel("Value").fill("mono");
    await expect.poll(() => sheet.getByTestId("smart-summary").textContent()).toMatch(/^Matches /);
    await expectAppearance(page, "dark", ['[role="dialog"] .ss-title', '[data-testid="smart-summary"]']);
    await shot(page, "sheet-new-dark");
    await page.keyboard.press("Escape");
    await expect.poll(() => sheet.count()).toBe(0);
    expect(ipcCalls).not.toContain("create_smart_collection");
  });

  // --- Settings: General and Library tabs ----------------------------------------

  it("settings tabs: titles, rescan busy state, the library change and preferences reaching the main window", async () => {
    const main = await open("main", { section: { kind: "all" }, viewMode: "strips" });
    await subscribed(main, 3);
    const settings = await open("settings", {}, { context: main.context, stand: main.stand });
    const titles = () => settings.page.evaluate(() => document.querySelector('[role="tabpanel"]')?.getAttribute("aria-label"));
    expect(await settings.page.getByRole("tab").allTextContents()).toEqual(["General", "Library", "Google Fonts"]);
    expect(await titles()).toBe("General");
    await expectAppearance(settings.page, "light", ['.st-row-label', '.st-section-title']);
    await shot(settings.page, "settings-general-light");

    // Typing the preview text changes the main window's samples as it is typed.
    const field = settings.page.getByLabel("Preview text");
    await field.fill("Hamburgefonstiv");
    await expect.poll(() => main.page.locator(".mw-strip-sample").first().textContent()).toBe("Hamburgefonstiv");
    await field.fill("");
    await expect.poll(async () => {
      const first = main.page.locator("[data-family-key]").first();
      return (await first.locator(".mw-strip-sample").textContent()) === (await first.locator(".mw-strip-name").textContent());
    }).toBe(true);

    // A new family on disk, found by the Library tab's rescan, reaches the main window.
    writeFileSync(join(rig.backend.fontsDir, "RigRescan-Regular.ttf"), renamedFont(dv("DejaVuSans.ttf"), "Rig Rescan", "Regular"));
    await settings.page.getByRole("tab", { name: "Library" }).click();
    expect(await titles()).toBe("Library");
    await expect.poll(() => settings.page.getByTestId("library-detail").textContent()).toMatch(/families · .* styles · .* inactive$/);
    const held = await holdCommand(settings.page, "rescan_library");
    const rescan = settings.page.getByRole("button", { name: "Rescan Now" });
    await rescan.click();
    await expect.poll(() => rescan.isDisabled()).toBe(true);
    expect(await rescan.locator(".spinner").count()).toBe(1);
    await shot(settings.page, "settings-library-busy-light");
    held.release();
    await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("Library is up to date.");
    expect(await rescan.isDisabled()).toBe(false);
    await held.stop();
    expect(main.ipcCalls).not.toContain("rescan_library");
    await expect.poll(() => main.page.locator('[data-family-key="rig rescan"]').count()).toBe(1);
    await shot(settings.page, "settings-library-light");
  });

  it("settings tabs in the dark appearance", async () => {
    const settings = await open("settings", {}, undefined, "dark");
    await expectAppearance(settings.page, "dark", ['.st-row-label', '.st-section-title']);
    await shot(settings.page, "settings-general-dark");
    await settings.page.getByRole("tab", { name: "Library" }).click();
    await expect.poll(() => settings.page.getByTestId("library-detail").textContent()).not.toBe("Loading…");
    await shot(settings.page, "settings-library-dark");
    await settings.page.getByRole("tab", { name: "Google Fonts" }).click();
    await expect.poll(() => settings.page.getByTestId("catalog-detail").textContent()).toBe("3 families");
    await expectAppearance(settings.page, "dark", ['[data-testid="catalog-detail"]']);
    await shot(settings.page, "settings-google-dark");
  });

  // --- Watched folders ------------------------------------------------------------

  it("watches a folder of real fonts from the Library tab, ignores it a second time, and stops watching", async () => {
    const folder = join(rig.backend.root, "watched", "Client Fonts");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "RigWatched-Regular.ttf"), renamedFont(dv("DejaVuSerifCondensed.ttf"), "Rig Watched", "Regular"));
    writeFileSync(join(folder, "RigWatched-Bold.ttf"), renamedFont(dv("DejaVuSerifCondensed-Bold.ttf"), "Rig Watched", "Bold"));

    const main = await open("main", { section: { kind: "all" } });
    await subscribed(main, 3);
    const settings = await open("settings", {}, { context: main.context, stand: main.stand });
    await settings.page.getByRole("tab", { name: "Library" }).click();
    await expect.poll(() => settings.page.getByText("No watched folders yet.").count()).toBe(1);

    main.stand.openAnswer = folder;
    await settings.page.getByRole("button", { name: "Add Folder…" }).click();
    await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("Folder added.");
    expect(main.stand.calls["plugin:dialog|open"]!.at(-1)).toMatchObject({ directory: true, multiple: false, title: "Watch a Font Folder" });
    const rows = settings.page.getByTestId("watched-folder");
    expect(await rows.allTextContents()).toEqual([`${folder}ShowRemove`]);
    const watched = (await library()).fonts.filter((f) => f.path.startsWith(folder + "/"));
    expect(watched.map((f) => [f.family, f.style]).sort()).toEqual([
      ["Rig Watched", "Bold"],
      ["Rig Watched", "Regular"],
    ]);
    // The main window took the same snapshot: the folder is in its sidebar and its fonts are listed.
    await expect.poll(() => main.page.getByRole("button", { name: "Client Fonts", exact: true }).count()).toBe(1);
    await expect.poll(() => main.page.locator('[data-family-key="rig watched"]').count()).toBe(1);
    await shot(settings.page, "settings-watched-light");

    // The same folder again (with a trailing "/") changes nothing.
    main.stand.openAnswer = folder + "/";
    await settings.page.getByRole("button", { name: "Add Folder…" }).click();
    await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("“Client Fonts” is already watched.");
    expect(settings.ipcCalls.filter((k) => k === "vaq_add_watched_folder")).toHaveLength(1);
    expect(await rows.count()).toBe(1);
    expect((await library()).watched_folders).toEqual([folder]);

    await rows.getByRole("button", { name: "Remove" }).click();
    await expect.poll(() => settings.page.getByRole("status").textContent()).toBe("Folder removed.");
    expect(await rows.count()).toBe(0);
    expect((await library()).fonts.filter((f) => f.path.startsWith(folder + "/"))).toEqual([]);
    await expect.poll(() => main.page.locator('[data-family-key="rig watched"]').count()).toBe(0);
  });

  it("watches a folder from the main window's sidebar, once only, and stops watching from its menu", async () => {
    const folder = join(rig.backend.root, "watched", "Sidebar Fonts");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "RigSide-Regular.ttf"), renamedFont(dv("DejaVuSans-ExtraLight.ttf"), "Rig Side", "Light"));
    const { page, stand, ipcCalls } = await open("main", { section: { kind: "all" } });
    await expect.poll(() => page.locator("[data-family-key]").count()).toBeGreaterThan(0);
    stand.openAnswer = folder;
    await page.getByRole("button", { name: "Add Folder…" }).click();
    await expect.poll(() => toast(page, "Watching “Sidebar Fonts”. New fonts start inactive until you activate them.").count()).toBe(1);
    // The folder's section lists its font, inactive.
    await expect.poll(() => page.locator("[data-family-key]").evaluateAll((els) => els.map((e) => e.getAttribute("data-family-key")))).toEqual([
      "rig side",
    ]);
    expect((await library()).fonts.filter((f) => f.path.startsWith(folder + "/")).map((f) => f.is_active)).toEqual([false]);

    await page.getByRole("button", { name: "Add Folder…" }).click();
    await expect.poll(() => toast(page, "“Sidebar Fonts” is already watched.").count()).toBe(1);
    expect(ipcCalls.filter((k) => k === "vaq_add_watched_folder")).toHaveLength(1);
    expect(await page.getByRole("button", { name: "Sidebar Fonts", exact: true }).count()).toBe(1);

    stand.menuChoice = "Stop Watching";
    await page.getByRole("button", { name: "Sidebar Fonts", exact: true }).click({ button: "right" });
    await expect.poll(() => page.getByRole("button", { name: "Sidebar Fonts", exact: true }).count()).toBe(0);
    expect((await library()).watched_folders).toEqual([]);
  });

  // --- Web export -------------------------------------------------------------------

  it("web export: code for a family, copied; an answer for other options is dropped", async () => {
    const { page } = await open("main", { section: { kind: "ext", id: "vaq-web-export" } });
    const field = page.getByLabel("Family");
    await field.fill("dejavu sans mono");
    await page.getByRole("option", { name: /^DejaVu Sans Mono/ }).click();
    expect(await field.inputValue()).toBe("DejaVu Sans Mono");
    const faces = (await library()).fonts.filter((f) => f.family === "DejaVu Sans Mono");
    await page.getByRole("radiogroup", { name: "Format" }).getByRole("radio", { name: "TTF" }).click();

    // The answer of a request made for TTF arrives after the format changed to OTF: it is not shown.
    const held = await holdCommand(page, "vaq_web_export");
    await page.getByRole("button", { name: "Generate CSS" }).click();
    await expect.poll(held.held).toBe(1);
    await page.getByRole("radiogroup", { name: "Format" }).getByRole("radio", { name: "OTF" }).click();
    held.release();
    await page.waitForTimeout(500);
    expect(await page.locator(".vaq-code").count()).toBe(0);
    await held.stop();

    await page.getByRole("button", { name: "Generate CSS" }).click();
    await expect.poll(() => page.locator(".vaq-code").count()).toBe(2);
    const css = (await page.locator(".vaq-code").first().textContent())!;
    expect(css.match(/@font-face/g)).toHaveLength(faces.length);
    expect(css).toContain("font-family: 'DejaVu Sans Mono'");
    expect(css).toContain("format('opentype')");
    const tailwind = (await page.locator(".vaq-code").nth(1).textContent())!;
    await page.locator(".ed-code").nth(1).getByRole("button", { name: "Copy" }).click();
    await expect.poll(() => toast(page, "Copied").count()).toBe(1);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(tailwind);
    await expectAppearance(page, "light", [".ed-code-title", ".ed-code"]);
    await shot(page, "web-export-light");
  });

  it("web export in the dark appearance", async () => {
    const { page } = await open("main", { section: { kind: "ext", id: "vaq-web-export" } }, undefined, "dark");
    await page.getByLabel("Family").fill("serif");
    await expect.poll(() => page.getByRole("option").count()).toBeGreaterThan(0);
    await expectAppearance(page, "dark", ['.ed-suggestions [role="option"]', ".ed-frame"]);
    await shot(page, "web-export-dark");
  });

  // --- Font report ---------------------------------------------------------------------

  it("a CSV report of a collection written to the chosen path; an empty collection exports nothing", async () => {
    const fonts = (await library()).fonts;
    const members = fonts.filter((f) => f.family === "DejaVu Serif").map((f) => f.id);
    const made = await rig.call("create_collection", { name: "Client/A: 1", fontIds: members });
    expect(made.status, made.text).toBe(200);
    const empty = (await rig.call("create_collection", { name: "Empty" })).json as Collection;
    const { page, stand } = await open("main", { section: { kind: "ext", id: "vaq-reports" } });
    const target = join(rig.backend.root, "reports", "client.csv");
    mkdirSync(join(rig.backend.root, "reports"), { recursive: true });
    stand.saveAnswer = target;
    await page.getByRole("combobox", { name: "Fonts", exact: true }).selectOption({ label: "Client/A: 1" });
    await page.getByRole("button", { name: "Export CSV…" }).click();
    await expect.poll(() => toast(page, `Exported ${members.length} fonts`).count()).toBe(1);
    expect(stand.calls["plugin:dialog|save"]!.at(-1)).toEqual({
      title: "Export Font Report",
      defaultPath: "Client-A- 1 fonts.csv",
      filters: [{ name: "CSV", extensions: ["csv"] }],
    });
    const records = csvRecords(readFileSync(target, "utf8"));
    expect(records[0]).toEqual(["Family", "Style", "Weight", "Variable", "License"]);
    expect(records).toHaveLength(members.length + 1);
    expect(records.slice(1).map((r) => r[0])).toEqual(members.map(() => "DejaVu Serif"));
    await expectAppearance(page, "light", ['select[aria-label="Fonts"]', ".ed-frame"]);
    await shot(page, "reports-light");

    // The empty collection: no dialog, nothing written, and the view says so.
    const dialogs = stand.calls["plugin:dialog|save"]!.length;
    await page.getByRole("combobox", { name: "Fonts", exact: true }).selectOption({ value: empty.id });
    await page.getByRole("button", { name: "Export CSV…" }).click();
    await expect.poll(() => toast(page, "“Empty” has no fonts to export.").count()).toBe(1);
    expect(stand.calls["plugin:dialog|save"]!.length).toBe(dialogs);

    // Cancelling the dialog sends nothing.
    stand.saveAnswer = null;
    await page.getByRole("combobox", { name: "Fonts", exact: true }).selectOption({ value: "all" });
    await page.getByRole("button", { name: "Export CSV…" }).click();
    await expect.poll(() => stand.calls["plugin:dialog|save"]!.length).toBe(dialogs + 1);
    await page.waitForTimeout(300);
    expect(await page.locator(".toast-message", { hasText: "Exported" }).count()).toBe(1);

    // Every font: the report holds the faces that are not the desktop's own,
    // and the toast says how many of those it left out.
    const all = join(rig.backend.root, "reports", "all.csv");
    stand.saveAnswer = all;
    await page.getByRole("button", { name: "Export CSV…" }).click();
    const own = fonts.filter((f) => f.is_system_protected).length;
    const written = fonts.length - own;
    const text = own > 0 ? `Exported ${written} fonts; left out ${own} of the desktop’s own fonts` : `Exported ${written} fonts`;
    await expect.poll(() => toast(page, text).count()).toBe(1);
    expect(csvRecords(readFileSync(all, "utf8"))).toHaveLength(written + 1);
  });

  it("reports in the dark appearance", async () => {
    const { page } = await open("main", { section: { kind: "ext", id: "vaq-reports" } }, undefined, "dark");
    await expect.poll(() => page.getByRole("combobox", { name: "Fonts", exact: true }).locator("option").count()).toBeGreaterThan(1);
    await expectAppearance(page, "dark", ['select[aria-label="Fonts"]', ".ed-frame"]);
    await shot(page, "reports-dark");
  });

  // --- Deactivation rules ------------------------------------------------------------------

  it("a rule preview arms Apply only for its own rule; applying switches the faces off", async () => {
    const keep = (await rig.call("create_collection", {
      name: "Keep Sans",
      fontIds: (await library()).fonts.filter((f) => f.family === "DejaVu Sans").map((f) => f.id),
    })).json as Collection;
    const { page, stand } = await open("main", { section: { kind: "ext", id: "vaq-smart-rules" } });
    await page.getByRole("combobox", { name: "Collection", exact: true }).selectOption({ value: keep.id });
    const apply = page.getByRole("button", { name: "Apply" });
    expect(await apply.isDisabled()).toBe(true);

    // A preview asked for one rule that arrives after the rule changed is dropped.
    const held = await holdCommand(page, "vaq_preview_rule");
    await page.getByRole("button", { name: "Preview" }).click();
    await expect.poll(held.held).toBe(1);
    await page.getByRole("combobox", { name: "Rule", exact: true }).selectOption("keep_only_google_fonts");
    held.release();
    await page.waitForTimeout(500);
    expect(await page.locator(".ed-preview").count()).toBe(0);
    expect(await apply.isDisabled()).toBe(true);
    await held.stop();

    await page.getByRole("combobox", { name: "Rule", exact: true }).selectOption("keep_only_project");
    await page.getByRole("combobox", { name: "Collection", exact: true }).selectOption({ value: keep.id });
    const expected = (await rig.call("vaq_preview_rule", { rule: { kind: "keep_only_project", collection_id: keep.id } })).json as {
      fonts_to_deactivate: string[];
      estimated_additional_memory_saved_mb: number;
    };
    const n = expected.fonts_to_deactivate.length;
    expect(n).toBeGreaterThan(0);
    await page.getByRole("button", { name: "Preview" }).click();
    await expect
      .poll(() => page.locator(".ed-preview").textContent())
      .toBe(`${n} fonts would be deactivated · ~${Math.floor(expected.estimated_additional_memory_saved_mb + 0.5)} MB saved`);
    expect(await apply.isDisabled()).toBe(false);
    await expectAppearance(page, "light", [".ed-preview"]);
    await shot(page, "smart-rules-light");

    stand.messageAnswer = true;
    await apply.click();
    await expect.poll(() => toast(page, `Deactivated ${n} fonts`).count()).toBe(1);
    expect(stand.calls["plugin:dialog|message"]!.at(-1)).toMatchObject({
      message: `Deactivate ${n} fonts? You can reactivate them at any time.`,
      title: "Apply Smart Rule",
      okLabel: "Deactivate",
    });
    const after = await library();
    const off = new Set(expected.fonts_to_deactivate);
    expect(after.fonts.filter((f) => off.has(f.id)).every((f) => !f.is_active)).toBe(true);
    expect(after.fonts.filter((f) => f.family === "DejaVu Sans").every((f) => f.is_active)).toBe(true);
    // The main window's snapshot took the report: its footer counts the inactive faces.
    await expect.poll(() => page.locator(".mw-sidebar-footer").textContent()).toContain(`${after.summary.inactive_fonts} inactive`);
    expect(await page.locator(".ed-preview").count()).toBe(0);
  });

  it("smart rules in the dark appearance: a chosen collection deleted meanwhile gives way to the first one", async () => {
    for (const c of (await library()).collections) await rig.call("delete_collection", { id: c.id });
    const { page } = await open("main", { section: { kind: "ext", id: "vaq-smart-rules" } }, undefined, "dark");
    await expect.poll(() => page.getByText("Create a collection first.").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Preview", exact: true }).isDisabled()).toBe(true);
    await page.close();

    const first = (await rig.call("create_collection", { name: "First", fontIds: [] })).json as Collection;
    const second = (await rig.call("create_collection", { name: "Second", fontIds: [] })).json as Collection;
    const again = await open("main", { section: { kind: "ext", id: "vaq-smart-rules" } }, undefined, "dark");
    const menu = again.page.getByRole("combobox", { name: "Collection", exact: true });
    await menu.selectOption({ value: second.id });
    await again.page.getByRole("button", { name: "Preview", exact: true }).click();
    await expect.poll(() => again.page.locator(".ed-preview").count()).toBe(1);
    // "Second" is deleted from the sidebar while the view stays open.
    again.stand.messageAnswer = true;
    again.stand.menuChoice = "Delete Collection…";
    await again.page.getByRole("button", { name: "Second", exact: true }).click({ button: "right" });
    await expect.poll(() => again.page.getByRole("button", { name: "Second", exact: true }).count()).toBe(0);
    // The menu shows the collection in effect, and the old preview is gone with its rule.
    expect(await menu.inputValue()).toBe(first.id);
    expect(await again.page.locator(".ed-preview").count()).toBe(0);
    expect(await again.page.getByRole("button", { name: "Apply", exact: true }).isDisabled()).toBe(true);
    await expectAppearance(again.page, "dark", ['select[aria-label="Collection"]']);
    await shot(again.page, "smart-rules-dark");
  });


});
