// What the library's samples and the family inspector draw, against the real
// backend on the DejaVu rig plus faces of other scripts from the machine's
// Noto packages (read at test time) and a second copy of DejaVu Sans in
// another folder: each face shows the preference text only where it maps one
// of its letters, and its own letters otherwise; style rows from two places
// say which is which.
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import type { Font, LibrarySnapshot } from "../../src/model/types";
import { skipWhenMissing } from "../rig/provided";
import { dejavuFolder } from "../rig/realBackend";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type RealRig } from "../rig/rig";

const notoFolder = "/usr/share/fonts/truetype/noto";
const notoFiles = ["NotoSansNKo-Regular.ttf", "NotoSansThai-Regular.ttf"];
const missing = notoFiles.filter((name) => !existsSync(join(notoFolder, name)));
const unavailable = skipWhenMissing(
  "the face-text page tests",
  realBackendUnavailable() ?? (missing.length > 0 ? `the Noto files ${missing.join(", ")} are not installed (fonts-noto-core)` : null),
);

const latinText = "The quick brown fox";

describe.skipIf(unavailable)("samples and previews in letters each face maps", () => {
  let rig: RealRig;
  let browser: Browser;
  let fonts: Font[];

  beforeAll(async () => {
    rig = await startRealRig();
    for (const name of notoFiles) copyFileSync(join(notoFolder, name), join(rig.backend.fontsDir, name));
    mkdirSync(join(rig.backend.fontsDir, "second copy"), { recursive: true });
    copyFileSync(join(dejavuFolder, "DejaVuSans.ttf"), join(rig.backend.fontsDir, "second copy", "DejaVuSans.ttf"));
    browser = await launchChromium();
    const rescan = await rig.call("rescan_library");
    expect(rescan.status, rescan.text).toBe(200);
    fonts = (rescan.json as LibrarySnapshot).fonts;
  });
  afterEach(async () => {
    for (const context of browser.contexts()) await context.close();
  });
  afterAll(async () => {
    await browser?.close();
    await rig?.close();
  });

  const faceOf = (family: string) => {
    const face = fonts.find((f) => f.family === family && f.weight === 400 && f.width === 5 && !f.is_italic);
    expect(face, `an upright face of ${family} at weight 400 is in the library`).toBeDefined();
    return face!;
  };

  async function openMain(storage: Record<string, unknown>, colorScheme: "light" | "dark" = "light") {
    const seeded: Record<string, string> = { "lumvex:rescanOnLaunch": "false" };
    for (const [key, value] of Object.entries(storage)) seeded[`lumvex:${key}`] = JSON.stringify(value);
    const opened = await openPage(browser, rig, { colorScheme, storage: seeded });
    await opened.page.setViewportSize({ width: 1200, height: 800 });
    await expect.poll(() => opened.page.locator("[data-family-key]").count()).toBeGreaterThan(3);
    return opened;
  }
  const strip = (page: Page, family: string) => page.locator(`[data-family-key="${family.toLowerCase()}"] .mw-strip-sample`);
  async function shot(page: Page, name: string) {
    const path = screenshotPath(name);
    if (!path) return;
    await page.waitForTimeout(400);
    await page.screenshot({ path });
  }

  it("the samples view draws the preference text where the face has its letters, the face's own letters elsewhere", async () => {
    const nko = faceOf("Noto Sans NKo");
    const thai = faceOf("Noto Sans Thai");
    // What the backend knows of these faces decides: NKo is outside the
    // script table, so its own sample tells what it maps.
    expect(nko.sample_text).toMatch(/\p{Script=Nko}/u);
    expect(thai.scripts).toContain("thai");
    const { page, errors } = await openMain({ viewMode: "strips", previewText: latinText });
    await expect.poll(() => strip(page, "DejaVu Sans").first().textContent()).toBe(latinText);
    await expect.poll(() => strip(page, "Noto Sans NKo").textContent()).toBe(nko.sample_text);
    const thaiLine = await strip(page, "Noto Sans Thai").textContent();
    expect(thaiLine).not.toBe(latinText);
    expect(thaiLine).toMatch(/^[\p{Script=Thai}\s]+$/u);
    await shot(page, "face-texts-samples-light");

    // A preference text in NKo letters: the NKo face draws it, and DejaVu
    // Sans (no NKo) draws its own sample instead of a line in the fallback.
    await page.evaluate(() => localStorage.setItem("lumvex:previewText", JSON.stringify("ߒߞߏ ߞߊ߲")));
    await page.reload();
    await expect.poll(() => strip(page, "Noto Sans NKo").textContent()).toBe("ߒߞߏ ߞߊ߲");
    const dejavu = faceOf("DejaVu Sans");
    await expect.poll(() => strip(page, "DejaVu Sans").first().textContent()).toBe(dejavu.sample_text);
    expect(errors).toEqual([]);
  });

  it("the family inspector's preview shows the face's own letters, and what is typed while typing", async () => {
    const nko = faceOf("Noto Sans NKo");
    const { page } = await openMain({ viewMode: "list", previewText: latinText, inspectorOpen: true });
    await page.locator('[data-family-key="noto sans nko"]').click();
    const preview = page.getByRole("complementary", { name: "Font info" }).getByLabel("Preview text");
    await expect.poll(() => preview.inputValue()).toBe(nko.sample_text);
    // Typing writes the preference and shows it as typed, even in letters the
    // face lacks; leaving the field shows the face's own letters again.
    await preview.fill("Hello");
    expect(await preview.inputValue()).toBe("Hello");
    expect(await page.evaluate(() => localStorage.getItem("lumvex:previewText"))).toBe(JSON.stringify("Hello"));
    await page.locator('[data-family-key="dejavu sans"]').click();
    await expect.poll(() => preview.inputValue()).toBe("Hello");
    await page.locator('[data-family-key="noto sans nko"]').click();
    await expect.poll(() => preview.inputValue()).toBe(nko.sample_text);
    await shot(page, "face-texts-inspector-light");
  });

  it("a long preview grows its field and wraps, so no line is cut by the field's edge", async () => {
    const long = "A preview text long enough to need several lines in the inspector's field, and then some more words.";
    const { page } = await openMain({ viewMode: "list", previewText: long, inspectorOpen: true });
    await page.locator('[data-family-key="dejavu sans"]').click();
    const preview = page.getByRole("complementary", { name: "Font info" }).getByLabel("Preview text");
    await expect.poll(() => preview.inputValue()).toBe(long);
    await expect.poll(() => preview.evaluate((el: HTMLTextAreaElement) => el.scrollHeight - el.clientHeight)).toBeLessThanOrEqual(0);
    const box = await preview.boundingBox();
    // Three rows at 30 px with a line height of 1.2 and 0.75 rem padding would be 127.5 px.
    expect(box!.height).toBeGreaterThan(140);
    expect(await preview.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
  });

  it.each(["light", "dark"] as const)("style rows of a family found in two folders say which folder each is from (%s)", async (scheme) => {
    const copies = fonts.filter((f) => f.family === "DejaVu Sans" && f.style === "Book");
    expect(copies.map((f) => f.path).sort()).toEqual(
      [join(rig.backend.fontsDir, "DejaVuSans.ttf"), join(rig.backend.fontsDir, "second copy", "DejaVuSans.ttf")].sort(),
    );
    const { page } = await openMain({ viewMode: "list", inspectorOpen: true }, scheme);
    await page.locator('[data-family-key="dejavu sans"]').click();
    const rows = page.getByRole("complementary", { name: "Font info" }).locator(".mw-style-row", { hasText: "Book" });
    await expect.poll(() => rows.count()).toBe(2);
    const places = await rows.locator(".mw-style-place").allTextContents();
    expect(places.sort()).toEqual(["fonts", "second copy"]);
    // A style the family has once needs no place.
    expect(await page.locator(".mw-style-row", { hasText: "Bold Oblique" }).locator(".mw-style-place").count()).toBe(0);
    await shot(page, `face-texts-style-places-${scheme}`);
  });
});
