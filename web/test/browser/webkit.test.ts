// The page in plain WebKitGTK as the benchmark drives it (MiniBrowser through
// WebKitWebDriver, the shell object and storage given as the server's
// prelude): the library is loaded as window "main", the seeded preferences
// are read, and the search narrows the list; active faces are drawn by the
// names WebKitGTK resolves; the windowed grid over a long library (every
// family reached by scrolling, real arrow keys across the window's edge,
// Ctrl+A on the families that are not drawn).
import { afterAll, beforeAll, expect, it } from "vitest";
import { startScriptedRig, type ScriptedRig } from "../rig/rig";
import { shellPrelude, WebKitDriver, webkitUnavailable, type WebKitSession } from "../rig/webkit";
import { drawnItems, type DrawnItem } from "../rig/drawnItems";
import { skipWhenMissing } from "../rig/provided";
import { generateSnapshot } from "../../bench/generate";
import { groupFamilies } from "../../src/model/families";
import { scriptedLibrary } from "./scriptedLibrary";
import type { Font } from "../../src/model/types";

const missing = skipWhenMissing("the WebKitGTK page test", webkitUnavailable());
let rig: ScriptedRig;
let driver: WebKitDriver;
let session: WebKitSession;

beforeAll(async () => {
  if (missing) return;
  rig = await startScriptedRig(scriptedLibrary(generateSnapshot(30)).script);
  // Drawn directly, as the program draws where the only GL is a software
  // rasteriser: composited over that rasteriser, WebKit's compositor thread
  // can bring the web process down while a long grid scrolls.
  driver = await WebKitDriver.start({ WEBKIT_DISABLE_COMPOSITING_MODE: "1" });
  session = await driver.session();
});
afterAll(async () => {
  await session?.close();
  await driver?.close();
  await rig?.close();
});

it.skipIf(missing)("lists the scripted library in the seeded view and narrows it by search", async () => {
  // A stored text that holds "</script" must reach the page whole: the prelude sits in a script element.
  const odd = '"</script><b>not markup</b>"';
  rig.server.prelude = shellPrelude(rig, "main", {
    "lumvex:rescanOnLaunch": "false",
    "lumvex:viewMode": '"list"',
    "lumvex:previewText": odd,
  });
  await session.goto(`${rig.url}/`);
  const listed = () =>
    session.evaluate(async () => {
      const deadline = performance.now() + 15_000;
      for (;;) {
        const rows = [...document.querySelectorAll<HTMLElement>(".mw-row[data-family-key]")].map((el) => el.dataset.familyKey);
        if (rows.length > 0 || performance.now() > deadline) return rows;
        await new Promise((r) => setTimeout(r, 50));
      }
    }, null);
  const all = await listed();
  expect(all).toHaveLength(30);
  expect(all.slice(0, 3)).toEqual(["aster sans", "aster serif", "basalt sans"]);
  expect(await session.evaluate(() => localStorage.getItem("lumvex:previewText"), null)).toBe(odd);
  expect(await session.evaluate(() => document.querySelectorAll("b").length, null)).toBe(0);
  expect(rig.server.callsOf("load_library").map((call) => call.window)).toEqual(["main"]);

  await session.evaluate((text) => {
    const input = document.querySelector<HTMLInputElement>('input[aria-label="Search fonts"]')!;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, data: text.slice(-1) }));
  }, "dune");
  await expect.poll(listed).toEqual(["dune sans", "dune serif"]);
});

it.skipIf(missing)("draws active faces from the system by the names WebKitGTK resolves, and no wrong name passes for ready", async () => {
  const dejavu = "/usr/share/fonts/truetype/dejavu";
  const base = generateSnapshot(1).fonts[0]!;
  const entry = (id: number, over: Partial<Font>): Font => ({
    ...base,
    id: `7a000000-0000-5000-8000-${String(id).padStart(12, "0")}`,
    sample_text: "Hamburgefonstiv",
    is_active: true,
    is_system_protected: false,
    ...over,
  });
  const fonts = [
    // Known to the system by family only: drawn in its own style.
    entry(1, { family: "DejaVu Sans", style: "Bold", weight: 700, full_name: "DejaVu Sans Bold", postscript_name: "DejaVuSans-Bold", path: `${dejavu}/DejaVuSans-Bold.ttf` }),
    // Its full name is its family's name.
    entry(2, { family: "DejaVu Serif", style: "Book", weight: 400, full_name: "DejaVu Serif", postscript_name: "DejaVuSerif", path: `${dejavu}/DejaVuSerif.ttf` }),
    // Active in the library, but the system knows none of its names: its sample's glyphs are read.
    entry(3, { family: "Lumvex Nowhere", style: "Bold", weight: 700, full_name: "Lumvex Nowhere Bold", postscript_name: "LumvexNowhere-Bold", path: `${dejavu}/DejaVuSansMono-Bold.ttf` }),
  ];
  const snapshot = generateSnapshot(1);
  snapshot.fonts = fonts;
  snapshot.collections = [];
  snapshot.smart_collections = [];
  const own = await startScriptedRig(scriptedLibrary(snapshot).script);
  try {
    own.server.prelude = shellPrelude(own, "main", { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": '"grid"' });
    await session.goto(`${own.url}/`);
    const drawn = await session.evaluate(async () => {
      const deadline = performance.now() + 20_000;
      for (;;) {
        const samples = [...document.querySelectorAll<HTMLElement>("[data-family-key] .sample")];
        if ((samples.length === 3 && samples.every((s) => s.dataset.state === "ready")) || performance.now() > deadline) break;
        await new Promise((r) => setTimeout(r, 50));
      }
      // Each sample beside the same text in the system's own face, and in the fallback.
      // Measured apart from the tile, whose width clips the sample.
      const width = (el: HTMLElement, font?: string) => {
        const copy = document.createElement("span");
        copy.textContent = el.textContent;
        copy.style.cssText = `position: absolute; white-space: nowrap; font: ${font ?? getComputedStyle(el).font}`;
        document.body.append(copy);
        const w = copy.getBoundingClientRect().width;
        copy.remove();
        return Math.round(w);
      };
      return [...document.querySelectorAll<HTMLElement>("[data-family-key]")].map((item) => {
        const sample = item.querySelector<HTMLElement>(".sample")!.cloneNode(true) as HTMLElement;
        sample.style.fontSize = "40px";
        document.body.append(sample);
        const size = "40px";
        const out = {
          key: item.dataset.familyKey,
          state: sample.dataset.state,
          family: getComputedStyle(sample).fontFamily,
          width: width(sample),
          bold: width(sample, `bold ${size} "DejaVu Sans"`),
          regular: width(sample, `${size} "DejaVu Sans"`),
          serif: width(sample, `${size} "DejaVu Serif"`),
          monoBold: width(sample, `bold ${size} "DejaVu Sans Mono"`),
          fallback: width(sample, `bold ${size} system-ui`),
        };
        sample.remove();
        return out;
      });
    }, null);
    const [sans, serif, nowhere] = ["dejavu sans", "dejavu serif", "lumvex nowhere"].map((k) => drawn.find((d) => d.key === k)!);
    expect(drawn.map((d) => d.state)).toEqual(["ready", "ready", "ready"]);
    expect(sans!.family).toMatch(/^"?lv-7a[0-9a-f-]+-f"?, system-ui$/);
    expect(sans!.width).toBe(sans!.bold);
    expect(sans!.width).not.toBe(sans!.regular);
    expect(serif!.family).toMatch(/^"?lv-7a[0-9a-f-]+"?, system-ui$/);
    expect(serif!.width).toBe(serif!.serif);
    // Drawn from the subset read, not from any stand-in the system offered.
    expect(nowhere!.family).toMatch(/^"?lv-[0-9a-z]+-7a[0-9a-f-]+"?, system-ui$/);
    expect(nowhere!.width).toBe(nowhere!.monoBold);
    expect(nowhere!.width).not.toBe(nowhere!.fallback);
    const reads = own.server.calls.filter((c) => c.key.startsWith("read_font_face")).map((c) => [c.key, (c.args as { fontId: string }).fontId]);
    expect(reads).toEqual([["read_font_face_subset", fonts[2]!.id]]);
  } finally {
    await own.close();
  }
});

/** The drawn items, once the page has drawn since the last change. */
const drawn = async (): Promise<DrawnItem[]> => {
  try {
    return await drawnOnce();
  } catch (error) {
    // WebKitWebDriver now and then loses an asynchronous script's answer
    // ("Could not parse script result"); the page is asked again. That the
    // page itself stayed (no reload) is checked by the test.
    if (!String(error).includes("Could not parse script result")) throw error;
    return drawnOnce();
  }
};
const drawnOnce = async (): Promise<DrawnItem[]> => {
  await session.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(r), 30))), null);
  return session.evaluate(drawnItems, null);
};

/** Real key presses through WebDriver's actions, one at a time: `values` are WebDriver key values, `ctrl` holds Control around each. */
async function press(values: string[], ctrl = false) {
  for (const value of values) {
    const key = [{ type: "keyDown", value }, { type: "keyUp", value }];
    const actions = ctrl ? [{ type: "keyDown", value: "\uE009" }, ...key, { type: "keyUp", value: "\uE009" }] : key;
    await session.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }
}
const arrowDown = "\uE015";

it.skipIf(missing)("draws a window of a long grid, scrolls through all of it, and the keys and Ctrl+A reach undrawn families", async () => {
  // 1,500 families: far more than the window holds.
  const snapshot = generateSnapshot(1_500);
  const keys = groupFamilies(snapshot.fonts).map((g) => g.key);
  const long = await startScriptedRig(scriptedLibrary(snapshot).script);
  try {
    await session.setViewport(1100, 700);
    long.server.prelude = shellPrelude(long, "main", { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": '"grid"', "lumvex:size": "0", "lumvex:inspectorOpen": "true" });
    await session.goto(`${long.url}/`);
    await expect.poll(async () => (await drawn()).length, { timeout: 20_000 }).toBeGreaterThan(0);
    const first = await drawn();
    expect(first.length).toBeLessThan(400);
    expect(first.every((d) => d.size === keys.length)).toBe(true);
    expect(first.map((d) => d.key)).toEqual(keys.slice(0, first.length));

    // A screen at a time to the end: items always fill the visible part, each in its place.
    const seen = new Set(first.filter((d) => d.visible).map((d) => d.key));
    // A mark that a reload of the page would lose.
    await session.evaluate(() => void ((window as unknown as { __stayed?: boolean }).__stayed = true), null);
    for (let step = 0; ; step++) {
      expect(step).toBeLessThan(400);
      const end = await session.evaluate(() => {
        const el = document.querySelector<HTMLElement>(".mw-content")!;
        el.scrollBy({ top: el.clientHeight - 80 });
        return el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
      }, null);
      const now = await drawn();
      expect(now.some((d) => d.visible)).toBe(true);
      expect(now.length).toBeLessThan(400);
      for (const d of now) {
        expect(keys[d.pos - 1]).toBe(d.key);
        if (d.visible) seen.add(d.key);
      }
      if (end) break;
    }
    expect(seen.size).toBe(keys.length);
    expect(await session.evaluate(() => (window as unknown as { __stayed?: boolean }).__stayed ?? false, null)).toBe(true);

    // Back at the top, the arrow keys walk down past the window's edge.
    await session.evaluate(() => {
      document.querySelector<HTMLElement>(".mw-content")!.scrollTop = 0;
    }, null);
    await drawn();
    await session.evaluate((key) => document.querySelector<HTMLElement>(`[data-family-key="${key}"]`)!.click(), keys[0]!);
    const columns = await session.evaluate(() => Number(document.querySelector(".mw-grid")!.getAttribute("data-columns")), null);
    expect(columns).toBeGreaterThan(1);
    await press(Array.from({ length: 40 }, () => arrowDown));
    await expect.poll(async () => (await drawn()).filter((d) => d.selected)).toEqual([
      { key: keys[40 * columns], pos: 40 * columns + 1, size: keys.length, selected: true, visible: true },
    ]);
    expect((await drawn()).some((d) => d.key === keys[0])).toBe(false);

    // Ctrl+A selects every listed family, drawn or not.
    await press(["a"], true);
    await expect
      .poll(() => session.evaluate(() => document.querySelector(".mw-selection-title")?.textContent ?? null, null))
      .toBe(`${keys.length} families selected`);
  } finally {
    await long.close();
  }
}, 120_000);
