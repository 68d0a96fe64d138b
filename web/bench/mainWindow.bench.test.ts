// The main window's speed with large libraries, in chromium (playwright-core)
// and in WebKitGTK (MiniBrowser through WebKitWebDriver) twice: drawn
// directly, without compositing, as the program draws where the only GL is a
// software rasteriser, and composited, as where a graphics processor
// composites. Each runs over the rig with a scripted backend holding a
// generated library of 1,000 and 10,000 families. It measures, per engine
// and library:
//   - first grid: from the arrival of the load_library answer to the first
//     frame that shows the grid;
//   - keystroke: for every key typed into the search field, the time to the
//     next frame after the listed families changed; a key whose change does
//     not show within 5 s counts as 5 s, and the number of such keys is
//     printed;
//   - scroll: every frame gap while the whole grid is scrolled through, one
//     screen per frame, and the longest task (chromium only: WebKit has no
//     long-task timing).
// Each series prints its p50, p95 and max.
// Goals at 10,000 families in WebKitGTK (both columns): a keystroke p50 under 50 ms and
// max under 150 ms, scroll frames p50 at most 33 ms and max at most 100 ms
// while previews load, the first grid within 300 ms, and 10,000 families
// costing at most twice 1,000. Run with `npm run bench` in web/; the figures
// are printed side by side at the end.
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
  /** Every key typed, in order; a key whose change never showed counts as keyTimeoutMs. */
  keystrokes: number[];
  keysTimedOut: number;
  /** Null where the engine has no long-task timing. */
  longestTaskMs: number | null;
  /** Every frame gap while scrolling. */
  frames: number[];
}

const keyTimeoutMs = 5000;

// The search texts typed one key at a time. Each changes the listed
// families of the generated libraries (a rare letter, a narrower text, and
// back), so every key has a change to wait for: a letter that every face's
// names hold would change nothing.
const searchKeys = ["k", "ke", "k", "", "w", "wi", "w", "", "y", "ya", "y", "", "p", "pr", "p", "", "g", "ga", "g", "", "x", "", "z", "", "mo", "m", ""];

/** The nearest-rank percentile of the samples (p in 0..100); NaN for none. */
function percentile(samples: readonly number[], p: number): number {
  if (samples.length === 0) return Number.NaN;
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))]!;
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

// WebKitGTK drawn two ways. The program draws the page directly, without
// compositing, where the only GL is a software rasteriser (as on this kind of
// machine); where a graphics processor composites, it keeps WebKit's
// compositing. MiniBrowser composites unless told otherwise, so each column
// sets the switch in the driver's environment, which the driver hands on.
const webkitModes = [
  { name: "WebKitGTK drawn directly", disableCompositing: true },
  { name: "WebKitGTK composited", disableCompositing: false },
] as const;

async function webkitEngine(mode: (typeof webkitModes)[number]): Promise<Engine> {
  const driver = await WebKitDriver.start({ WEBKIT_DISABLE_COMPOSITING_MODE: mode.disableCompositing ? "1" : undefined });
  return {
    name: mode.name,
    async withPage(rig, storage, body) {
      rig.server.prelude = `${shellPrelude(rig, "main", storage)}\n(${watchFirstGrid.toString()})();`;
      const session = await driver.session();
      try {
        // The figures are only worth their label if the browser got the switch.
        const browsers = driver.browserEnvironments();
        const switched = browsers.map((env) => env.get("WEBKIT_DISABLE_COMPOSITING_MODE") === "1");
        if (browsers.length === 0 || switched.some((on) => on !== mode.disableCompositing)) {
          throw new Error(`${mode.name}: the browser's environment does not match (compositing switched off: ${JSON.stringify(switched)})`);
        }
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
      // The views draw only the items near the top, so a key can change the
      // list and leave the drawn items as they were but for the set size
      // they announce: that counts as the change.
      const type = (value: string) =>
        page.evaluate(async ({ text, timeout }) => {
          const input = document.querySelector<HTMLInputElement>('input[aria-label="Search fonts"]')!;
          const content = document.querySelector<HTMLElement>('[role="listbox"]')!;
          input.focus();
          const start = performance.now();
          const changed = new Promise<number>((resolve) => {
            const timer = setTimeout(() => resolve(Number.NaN), timeout);
            const observer = new MutationObserver(() => {
              observer.disconnect();
              clearTimeout(timer);
              requestAnimationFrame(() => resolve(performance.now() - start));
            });
            observer.observe(content, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ["aria-setsize", "data-family-key"] });
          });
          const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
          setter.call(input, text);
          input.dispatchEvent(new InputEvent("input", { bubbles: true, data: text.slice(-1) }));
          return await changed;
        }, { text: value, timeout: keyTimeoutMs });
      const keystrokes: number[] = [];
      let keysTimedOut = 0;
      for (const text of searchKeys) {
        const ms = await type(text);
        if (Number.isFinite(ms)) keystrokes.push(ms);
        else {
          keystrokes.push(keyTimeoutMs);
          keysTimedOut++;
        }
      }
      await pause(500);

      // Scrolling through the whole grid, one screen per frame.
      const { longestTaskMs, frames } = await page.evaluate(async () => {
        const content = document.querySelector<HTMLElement>('[role="listbox"]')!;
        const timesTasks = (PerformanceObserver.supportedEntryTypes ?? []).includes("longtask");
        let longestTask = 0;
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
        });
        if (timesTasks) observer.observe({ type: "longtask", buffered: false });
        const gaps: number[] = [];
        let last = performance.now();
        content.scrollTop = 0;
        await new Promise<void>((resolve) => {
          const step = () => {
            const now = performance.now();
            gaps.push(now - last);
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
        return { longestTaskMs: timesTasks ? longestTask : null, frames: gaps };
      }, null);
      expect(await page.errors()).toEqual([]);
      return { engine: engine.name, families, faces, firstGridMs, keystrokes, keysTimedOut, longestTaskMs, frames };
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
  else for (const mode of webkitModes) engines.push(await webkitEngine(mode));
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
    row("first grid (ms; goal ≤ 300)", (f) => ms(f.firstGridMs)),
    row("keys typed (timed out after 5 s)", (f) => `${f.keystrokes.length} (${f.keysTimedOut})`),
    row("keystroke p50 (ms; goal < 50 at 10,000)", (f) => ms(percentile(f.keystrokes, 50), 1)),
    row("keystroke p95 (ms)", (f) => ms(percentile(f.keystrokes, 95), 1)),
    row("keystroke max (ms; goal < 150 at 10,000)", (f) => ms(percentile(f.keystrokes, 100), 1)),
    row("scroll frames", (f) => String(f.frames.length)),
    row("scroll frame p50 (ms; goal ≤ 33)", (f) => ms(percentile(f.frames, 50), 1)),
    row("scroll frame p95 (ms)", (f) => ms(percentile(f.frames, 95), 1)),
    row("scroll frame max (ms; goal ≤ 100)", (f) => ms(percentile(f.frames, 100), 1)),
    row("longest task while scrolling (ms; goal ≤ 200)", (f) => ms(f.longestTaskMs)),
    "",
  ];
  for (const engine of new Set(columns.map((f) => f.engine))) {
    const small = columns.find((f) => f.engine === engine && f.families === 1_000);
    const large = columns.find((f) => f.engine === engine && f.families === 10_000);
    if (small && large) {
      lines.push(`${engine}: 10,000 vs 1,000 families, first grid ${(large.firstGridMs / Math.max(1, small.firstGridMs)).toFixed(1)} × (goal ≤ 2)`);
    }
  }
  return [...lines, ...extra, ""].join("\n");
}

// One engine's failure (WebKit's composited web process can go down over
// Mesa's software rasteriser) leaves the other columns measured and printed;
// the run still fails, naming it.
async function measureAll(families: number): Promise<void> {
  const failures: string[] = [];
  for (const engine of engines) {
    try {
      results.push(await measure(engine, families));
    } catch (error) {
      const text = `${engine.name}, ${families.toLocaleString("en")} families: not measured (${String(error)})`;
      notes.push(text);
      failures.push(text);
    }
  }
  if (failures.length > 0) throw new Error(failures.join("\n"));
}

it("1,000 families", () => measureAll(1_000), 300_000);

it("10,000 families", () => measureAll(10_000), 600_000);
