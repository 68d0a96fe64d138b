// The main window's speed with large libraries, in chromium over the rig with
// a scripted backend holding a generated library of 1,000 and 10,000
// families. It measures, per library:
//   - first grid: from the arrival of the load_library answer to the first
//     frame that shows the grid;
//   - keystroke: the median time from a keystroke in the search field to the
//     next frame after the listed families changed;
//   - scroll: the longest task (and the longest frame gap) while the whole
//     grid is scrolled through.
// Goals: at 10,000 families a keystroke updates the list in under 50 ms, no
// task over 200 ms while scrolling, and 10,000 families cost at most ten
// times 1,000. Run with `npm run bench` in web/.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium, openPage, startScriptedRig, type ScriptedRig } from "../test/rig/rig";
import { scriptedLibrary } from "../test/browser/scriptedLibrary";
import { generateSnapshot } from "./generate";

interface Figures {
  families: number;
  faces: number;
  firstGridMs: number;
  keystrokeMedianMs: number;
  keystrokes: number[];
  longestTaskMs: number;
  longestFrameMs: number;
}

let browser: Browser;
const results: Figures[] = [];

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  if (results.length === 0) return;
  const rows = results.map(
    (r) =>
      `| ${r.families.toLocaleString("en")} | ${r.faces.toLocaleString("en")} | ${r.firstGridMs.toFixed(0)} | ${r.keystrokeMedianMs.toFixed(1)} | ${r.longestTaskMs.toFixed(0)} | ${r.longestFrameMs.toFixed(0)} |`,
  );
  const [small, large] = results;
  const ratio = small && large ? large.firstGridMs / Math.max(1, small.firstGridMs) : NaN;
  console.log(
    [
      "",
      "| families | faces | first grid (ms) | keystroke median (ms) | longest task while scrolling (ms) | longest frame (ms) |",
      "|---:|---:|---:|---:|---:|---:|",
      ...rows,
      "",
      `10,000 vs 1,000 families, first grid: ${ratio.toFixed(1)} × (goal ≤ 10)`,
      "",
    ].join("\n"),
  );
});

async function measure(families: number): Promise<Figures> {
  const snapshot = generateSnapshot(families, { inactiveEvery: 9 });
  const lib = scriptedLibrary(snapshot);
  const rig: ScriptedRig = await startScriptedRig(lib.script);
  try {
    const { page, context, errors } = await openPage(browser, rig, {
      viewport: { width: 1280, height: 800 },
      storage: { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": '"grid"' },
    });
    await page.addInitScript(() => undefined);
    // The first frame after the first tile was added, against the answer's arrival.
    const firstGridMs = await page.evaluate(async () => {
      const answerEnd = async () => {
        for (;;) {
          const entry = performance
            .getEntriesByType("resource")
            .find((e) => e.name.includes("/ipc/load_library")) as PerformanceResourceTiming | undefined;
          if (entry && entry.responseEnd > 0) return entry.responseEnd;
          await new Promise((r) => setTimeout(r, 5));
        }
      };
      const drawn = await new Promise<number>((resolve) => {
        const check = () => {
          if (document.querySelector(".tile-wrap")) requestAnimationFrame(() => resolve(performance.now()));
          else requestAnimationFrame(check);
        };
        check();
      });
      return drawn - (await answerEnd());
    });
    const faces = snapshot.fonts.length;
    await page.waitForTimeout(500);

    // Keystrokes: each changes the listed families; time to the next frame after the change.
    const keystrokes: number[] = [];
    const search = page.getByLabel("Search fonts");
    await search.click();
    for (const text of ["a", "as", "ast", "aste", "as", "a", "", "d", "du", "dun", "du", "d", "", "s", "sa", "sab", ""]) {
      const ms = await page.evaluate(async (value) => {
        const input = document.querySelector<HTMLInputElement>('input[aria-label="Search fonts"]')!;
        const content = document.querySelector<HTMLElement>('[role="listbox"]')!;
        const start = performance.now();
        const changed = new Promise<number>((resolve) => {
          const timer = setTimeout(() => resolve(Number.NaN), 5000);
          const observer = new MutationObserver(() => {
            observer.disconnect();
            clearTimeout(timer);
            requestAnimationFrame(() => resolve(performance.now() - start));
          });
          observer.observe(content, { childList: true, subtree: true, characterData: true });
        });
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
        setter.call(input, value);
        input.dispatchEvent(new InputEvent("input", { bubbles: true, data: value.slice(-1) }));
        return await changed;
      }, text);
      if (Number.isFinite(ms)) keystrokes.push(ms);
    }
    const sorted = [...keystrokes].sort((a, b) => a - b);
    const keystrokeMedianMs = sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;

    // Scrolling through the whole grid, one screen per frame.
    await page.getByLabel("Search fonts").fill("");
    await page.waitForTimeout(500);
    const { longestTaskMs, longestFrameMs } = await page.evaluate(async () => {
      const content = document.querySelector<HTMLElement>('[role="listbox"]')!;
      let longestTask = 0;
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
      });
      observer.observe({ type: "longtask", buffered: false });
      let longestFrame = 0;
      let last = performance.now();
      content.scrollTop = 0;
      await new Promise<void>((resolve) => {
        const step = () => {
          const now = performance.now();
          longestFrame = Math.max(longestFrame, now - last);
          last = now;
          if (content.scrollTop + content.clientHeight >= content.scrollHeight - 1) resolve();
          else {
            content.scrollTop += content.clientHeight;
            requestAnimationFrame(step);
          }
        };
        requestAnimationFrame(step);
      });
      await new Promise((r) => setTimeout(r, 300));
      observer.disconnect();
      return { longestTaskMs: longestTask, longestFrameMs: longestFrame };
    });
    expect(errors).toEqual([]);
    await context.close();
    return { families, faces, firstGridMs, keystrokeMedianMs, keystrokes, longestTaskMs, longestFrameMs };
  } finally {
    await rig.close();
  }
}

it("1,000 families", async () => {
  results.push(await measure(1_000));
}, 180_000);

it("10,000 families", async () => {
  results.push(await measure(10_000));
}, 300_000);
