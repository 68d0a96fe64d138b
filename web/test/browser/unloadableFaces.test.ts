// Faces the web view cannot draw, against the real backend: a Type 1 file
// from the machine's URW base35 package (read at test time) and a bitmap
// font written here, beside the rig's DejaVu files. Their previews end in
// the failed state (drawn by family name, not by a loaded alias), neither
// hanging as loading nor passing another file off as the face.
import { copyFileSync, existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import type { Font, LibrarySnapshot } from "../../src/model/types";
import { launchChromium, openPage, realBackendUnavailable, screenshotPath, startRealRig, type RealRig } from "../rig/rig";
import { skipWhenMissing } from "../rig/provided";

const type1File = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const unavailable = skipWhenMissing(
  "the unloadable-face page tests",
  realBackendUnavailable() ?? (existsSync(type1File) ? null : `${type1File} is not installed (fonts-urw-base35)`),
);

// An 8-pixel BDF font of two letters, the smallest bitmap font FreeType and
// fontconfig read.
const bdf = `STARTFONT 2.1
FONT -misc-lumvex bitmap test-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 0
STARTPROPERTIES 5
FAMILY_NAME "Lumvex Bitmap Test"
WEIGHT_NAME "Medium"
SLANT "R"
FONT_ASCENT 8
FONT_DESCENT 0
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 1000 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
18
24
42
42
7E
42
42
00
ENDCHAR
STARTCHAR a
ENCODING 97
SWIDTH 1000 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
00
00
3C
02
3E
42
3E
00
ENDCHAR
ENDFONT
`;

describe.skipIf(unavailable)("faces the web view cannot draw", () => {
  let rig: RealRig;
  let browser: Browser;
  let fonts: Font[];

  beforeAll(async () => {
    rig = await startRealRig();
    copyFileSync(type1File, join(rig.backend.fontsDir, "NimbusSans-Regular.t1"));
    writeFileSync(join(rig.backend.fontsDir, "lumvex-bitmap-test.bdf"), bdf);
    browser = await launchChromium();
    const rescan = await rig.call("rescan_library");
    expect(rescan.status, rescan.text).toBe(200);
    fonts = (rescan.json as LibrarySnapshot).fonts;
  });
  afterAll(async () => {
    await browser?.close();
    await rig?.close();
  });

  const sample = (page: Page, family: string) => page.locator(`[data-family-key="${family.toLowerCase()}"] .sample`).first();
  const drawnWith = (page: Page, family: string) => sample(page, family).evaluate((el: HTMLElement) => el.style.fontFamily);

  it.each(["light", "dark"] as const)("a Type 1 and a bitmap face's previews fail; a TrueType face's loads (%s)", async (colorScheme) => {
    for (const [family, ending] of [
      ["Nimbus Sans", ".t1"],
      ["Lumvex Bitmap Test", ".bdf"],
    ] as const) {
      expect(
        fonts.some((f) => f.family === family && f.path.endsWith(ending)),
        `the library holds the ${ending} face of ${family}`,
      ).toBe(true);
    }
    for (const viewMode of ["strips", "grid"]) {
      const storage = { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": JSON.stringify(viewMode) };
      const { page, errors } = await openPage(browser, rig, { colorScheme, storage });
      await page.setViewportSize({ width: 1200, height: 800 });
      // The control: a face the web view draws ends under its loaded alias.
      await expect.poll(() => drawnWith(page, "DejaVu Sans"), { timeout: 15_000 }).toMatch(/^"?lv-/);
      for (const family of ["Nimbus Sans", "Lumvex Bitmap Test"]) {
        // Failed is shown (state "ready") in the family's name, never as loading.
        await expect.poll(() => sample(page, family).getAttribute("data-state"), { timeout: 15_000 }).toBe("ready");
        // The browser writes the family back quoted or not.
        expect((await drawnWith(page, family)).replaceAll('"', ""), family).toBe(`${family}, system-ui`);
      }
      const path = screenshotPath(`unloadable-faces-${viewMode}-${colorScheme}`);
      if (path) await page.screenshot({ path });
      expect(errors).toEqual([]);
      await page.context().close();
    }
  });
});
