// The main window's speed with large libraries, in chromium (playwright-core)
// and in WebKitGTK (MiniBrowser through WebKitWebDriver), each over the rig
// with a scripted backend holding a generated library of 1,000 and 10,000
// families. It measures, per engine and library:
//   - first grid: from the arrival of the load_library answer to the first
//     frame that shows the grid;
//   - keystroke: the median time from a keystroke in the search field to the
//     next frame after the listed families changed;
//   - scroll: the longest task (chromium only: WebKit has no long-task
//     timing) and the longest frame gap while the whole grid is scrolled
//     through.
// Goals: at 10,000 families a keystroke updates the list in under 50 ms, no
// task over 200 ms while scrolling, and 10,000 families cost at most ten
// times 1,000. Run with `npm run bench` in web/; the figures are printed side
// by side at the end.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium, openPage, startScriptedRig, type ScriptedRig } from "../test/rig/rig";
import { scriptedLibrary } from "../test/browser/scriptedLibrary";
import { generateSnapshot } from "./generate";
import { shellPrelude, WebKitDriver, webkitUnavailable } from "../test/rig/webkit";

interface Figures {
  engine: string;
  families: number;
  faces: number;
  firstGridMs: number;
  keystrokeMedianMs: number;
  keystrokes: number[];
  /** Null where the engine has no long-task timing. */
  longestTaskMs: number | null;
  longestFrameMs: number;
}

/** What the measurements need of a page, the same in both engines. */
interface BenchPage {
  evaluate<A, R>(fn: (arg: A) => R | Promise<R>, arg: A): Promise<R>;
  /** Uncaught errors of the page's scripts so far. */
  errors(): Promise<string[]>;
}

interface Engine {
  name: string;
  /** Opens the rig's main window at 1280 × 800 with `storage` seeded, runs `body`, closes it. */
  withPage<T>(rig: ScriptedRig, storage: Record<string, string>, body: (page: BenchPage) => Promise<T>): Promise<T>;
  close(): Promise<void>;
}

const viewport = { width: 1280, height: 800 };

// Runs in the page before its own scripts: keeps the time of the first frame
// that shows a grid tile, and (where the engine's driver has no error event)
// the page's uncaught errors.
function watchFirstGrid(): void {
  const kept = window as unknown as { __benchFirstGrid?: number; __benchErrors?: string[] };
  kept.__benchErrors = [];
  addEventListener("error", (event) => kept.__benchErrors!.push(String(event.message)));
  addEventListener("unhandledrejection", (event) => kept.__benchErrors!.push(String(event.reason)));
  const observer = new MutationObserver(() => {
    if (!document.querySelector(".tile-wrap")) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      kept.__benchFirstGrid = performance.now();
    });
  });
  observer.observe(document, { childList: true, subtree: true });
}

async function chromiumEngine(): Promise<Engine> {
  const browser: Browser = await launchChromium();
  return {
    name: "chromium",
    async withPage(rig, storage, body) {
      const context = await browser.newContext({ viewport, colorScheme: "light" });
      await context.addInitScript(watchFirstGrid);
      try {
        const opened = await openPage(browser, rig, { context, storage });
        return await body({
          // The arguments sent are plain JSON values, which playwright passes as they are.
          evaluate: (fn, arg) => opened.page.evaluate(fn as (arg: unknown) => never, arg),
          errors: async () => [...opened.errors],
        });
      } finally {
        await context.close();
      }
    },
    close: () => browser.close(),
  };
}

async function webkitEngine(): Promise<Engine> {
  const driver = await WebKitDriver.start();
  return {
    name: "WebKitGTK",
    async withPage(rig, storage, body) {
      rig.server.prelude = `${shellPrelude(rig, "main", storage)}\n(${watchFirstGrid.toString()})();`;
      const session = await driver.session();
      try {
        await session.setViewport(viewport.width, viewport.height);
        await session.goto(`${rig.url}/`);
        return await body({
          evaluate: (fn, arg) => session.evaluate(fn, arg),
          errors: () => session.evaluate(() => (window as unknown as { __benchErrors: string[] }).__benchErrors, null),
        });
      } finally {
        await session.close();
      }
    },
    close: () => driver.close(),
  };
}

async function measure(engine: Engine, families: number): Promise<Figures> {
  const snapshot = generateSnapshot(families, { inactiveEvery: 9 });
  const lib = scriptedLibrary(snapshot);
  const rig: ScriptedRig = await startScriptedRig(lib.script);
  const storage = { "lumvex:rescanOnLaunch": "false", "lumvex:viewMode": '"grid"' };
  try {
    return await engine.withPage(rig, storage, async (page) => {
      // The first frame after the first tile was added, against the answer's arrival.
      const firstGridMs = await page.evaluate(async () => {
        const kept = window as unknown as { __benchFirstGrid?: number };
        const deadline = performance.now() + 60_000;
        for (;;) {
          const entry = performance
            .getEntriesByType("resource")
            .find((e) => e.name.includes("/ipc/load_library")) as PerformanceResourceTiming | undefined;
          if (kept.__benchFirstGrid !== undefined && entry && entry.responseEnd > 0) return kept.__benchFirstGrid - entry.responseEnd;
          if (performance.now() > deadline) throw new Error("the grid was never drawn");
          await new Promise((r) => setTimeout(r, 5));
        }
      }, null);
      const faces = snapshot.fonts.length;
      const pause = (ms: number) => page.evaluate((wait) => new Promise<null>((r) => setTimeout(() => r(null), wait)), ms);
      await pause(500);

      // Keystrokes: each changes the listed families; time to the next frame after the change.
      const type = (value: string) =>
        page.evaluate(async (text) => {
          const input = document.querySelector<HTMLInputElement>('input[aria-label="Search fonts"]')!;
          const content = document.querySelector<HTMLElement>('[role="listbox"]')!;
          input.focus();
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
          setter.call(input, text);
          input.dispatchEvent(new InputEvent("input", { bubbles: true, data: text.slice(-1) }));
          return await changed;
        }, value);
      const keystrokes: number[] = [];
      for (const text of ["a", "as", "ast", "aste", "as", "a", "", "d", "du", "dun", "du", "d", "", "s", "sa", "sab", ""]) {
        const ms = await type(text);
        if (Number.isFinite(ms)) keystrokes.push(ms);
      }
      const sorted = [...keystrokes].sort((a, b) => a - b);
      const keystrokeMedianMs = sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
      await pause(500);

      // Scrolling through the whole grid, one screen per frame.
      const { longestTaskMs, longestFrameMs } = await page.evaluate(async () => {
        const content = document.querySelector<HTMLElement>('[role="listbox"]')!;
        const timesTasks = (PerformanceObserver.supportedEntryTypes ?? []).includes("longtask");
        let longestTask = 0;
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
        });
        if (timesTasks) observer.observe({ type: "longtask", buffered: false });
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
        return { longestTaskMs: timesTasks ? longestTask : null, longestFrameMs: longestFrame };
      }, null);
      expect(await page.errors()).toEqual([]);
      return { engine: engine.name, families, faces, firstGridMs, keystrokeMedianMs, keystrokes, longestTaskMs, longestFrameMs };
    });
  } finally {
    await rig.close();
  }
}

const engines: Engine[] = [];
const notes: string[] = [];
const results: Figures[] = [];

beforeAll(async () => {
  engines.push(await chromiumEngine());
  const missing = webkitUnavailable();
  if (missing) notes.push(`WebKitGTK not measured: ${missing}.`);
  else engines.push(await webkitEngine());
}, 60_000);

afterAll(async () => {
  for (const engine of engines) await engine.close();
  if (results.length > 0) console.log(sideBySide(results, notes));
});

function sideBySide(figures: Figures[], extra: string[]): string {
  const columns = [...figures].sort((a, b) => a.families - b.families || a.engine.localeCompare(b.engine));
  const ms = (value: number | null, digits = 0) => (value === null || !Number.isFinite(value) ? "n/a" : value.toFixed(digits));
  const row = (label: string, cell: (f: Figures) => string) => `| ${label} | ${columns.map(cell).join(" | ")} |`;
  const lines = [
    "",
    `| | ${columns.map((f) => `${f.engine}, ${f.families.toLocaleString("en")} families`).join(" | ")} |`,
    `|---|${columns.map(() => "---:").join("|")}|`,
    row("faces", (f) => f.faces.toLocaleString("en")),
    row("first grid (ms)", (f) => ms(f.firstGridMs)),
    row("keystroke median (ms; goal < 50 at 10,000)", (f) => ms(f.keystrokeMedianMs, 1)),
    row("longest task while scrolling (ms; goal ≤ 200)", (f) => ms(f.longestTaskMs)),
    row("longest frame while scrolling (ms)", (f) => ms(f.longestFrameMs)),
    "",
  ];
  for (const engine of new Set(columns.map((f) => f.engine))) {
    const small = columns.find((f) => f.engine === engine && f.families === 1_000);
    const large = columns.find((f) => f.engine === engine && f.families === 10_000);
    if (small && large) {
      lines.push(`${engine}: 10,000 vs 1,000 families, first grid ${(large.firstGridMs / Math.max(1, small.firstGridMs)).toFixed(1)} × (goal ≤ 10)`);
    }
  }
  return [...lines, ...extra, ""].join("\n");
}

it("1,000 families", async () => {
  for (const engine of engines) results.push(await measure(engine, 1_000));
}, 300_000);

it("10,000 families", async () => {
  for (const engine of engines) results.push(await measure(engine, 10_000));
}, 600_000);
