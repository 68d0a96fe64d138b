// The windowed grid in WebKitGTK (MiniBrowser through WebKitWebDriver) over
// a scripted library of 3,000 families: a window of the items is drawn,
// scrolling reaches every family in order, real arrow keys cross the
// window's edge, and Ctrl+A takes the families that are not drawn.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startScriptedRig, type ScriptedRig } from "../rig/rig";
import { shellPrelude, WebKitDriver, webkitUnavailable, type WebKitSession } from "../rig/webkit";
import { generateSnapshot } from "../../bench/generate";
import { groupFamilies } from "../../src/model/families";
import { scriptedLibrary } from "./scriptedLibrary";

const missing = webkitUnavailable();
const snapshot = generateSnapshot(3_000);
const keys = groupFamilies(snapshot.fonts).map((g) => g.key);
let rig: ScriptedRig;
let driver: WebKitDriver;
let session: WebKitSession;

beforeAll(async () => {
  if (missing) return;
  rig = await startScriptedRig(scriptedLibrary(snapshot).script);
  driver = await WebKitDriver.start();
  session = await driver.session();
  await session.setViewport(1100, 700);
});
afterAll(async () => {
  await session?.close();
  await driver?.close();
  await rig?.close();
});

interface Drawn {
  key: string;
  pos: number;
  size: number;
  selected: boolean;
  visible: boolean;
}

/** The drawn items, once the page has drawn since the last change. */
const drawn = () =>
  session.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(r), 30)));
    const root = document.querySelector<HTMLElement>(".mw-content")!.getBoundingClientRect();
    return [...document.querySelectorAll<HTMLElement>("[data-family-key]")].map((el) => {
      const r = el.getBoundingClientRect();
      return {
        key: el.dataset.familyKey!,
        pos: Number(el.getAttribute("aria-posinset")),
        size: Number(el.getAttribute("aria-setsize")),
        selected: el.getAttribute("aria-selected") === "true",
        visible: r.bottom > root.top + 64 && r.top < root.bottom,
      };
    });
  }, null) as Promise<Drawn[]>;

/** Real key presses through WebDriver's actions: `keys` are WebDriver key values, `ctrl` holds Control around them. */
async function press(values: string[], ctrl = false) {
  const down = ctrl ? [{ type: "keyDown", value: "\uE009" }] : [];
  const up = ctrl ? [{ type: "keyUp", value: "\uE009" }] : [];
  const actions = [...down, ...values.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]), ...up];
  await session.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
}
const arrowDown = "\uE015";

it.skipIf(missing)("draws a window of the grid, scrolls through all of it, and the keys and Ctrl+A reach undrawn families", async () => {
  rig.server.prelude = shellPrelude(rig, "main", { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": '"grid"', "lumvex:size": "0", "lumvex:inspectorOpen": "true" });
  await session.goto(`${rig.url}/`);
  await expect.poll(async () => (await drawn()).length, { timeout: 20_000 }).toBeGreaterThan(0);
  const first = await drawn();
  expect(first.length).toBeLessThan(400);
  expect(first.every((d) => d.size === keys.length)).toBe(true);
  expect(first.map((d) => d.key)).toEqual(keys.slice(0, first.length));

  // A screen at a time to the end: items always fill the visible part, each in its place.
  const seen = new Set(first.filter((d) => d.visible).map((d) => d.key));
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

  // Back at the top, the arrow keys walk down past the window's edge.
  await session.evaluate(() => {
    document.querySelector<HTMLElement>(".mw-content")!.scrollTop = 0;
  }, null);
  await drawn();
  await session.evaluate((key) => document.querySelector<HTMLElement>(`[data-family-key="${key}"]`)!.click(), keys[0]!);
  const columns = await session.evaluate(() => Number(document.querySelector(".mw-grid")!.getAttribute("data-columns")), null);
  expect(columns).toBeGreaterThan(1);
  await press(Array.from({ length: 60 }, () => arrowDown));
  await expect.poll(async () => (await drawn()).filter((d) => d.selected)).toEqual([
    { key: keys[60 * columns], pos: 60 * columns + 1, size: keys.length, selected: true, visible: true },
  ]);
  expect((await drawn()).some((d) => d.key === keys[0])).toBe(false);

  // Ctrl+A selects every listed family, drawn or not.
  await press(["a"], true);
  await expect
    .poll(() => session.evaluate(() => document.querySelector(".mw-selection-title")?.textContent ?? null, null))
    .toBe(`${keys.length} families selected`);
}, 120_000);
