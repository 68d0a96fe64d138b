// The browser test rig: the built page in Debian's chromium (driven by
// playwright-core, no browser download), served by a loopback server that
// answers the page's bridge either from scripted replies or through the real
// backend (lumvex_bridge_server on a temporary library of real font files).
//
//   const rig = await startRealRig();            // or startScriptedRig({...})
//   const browser = await launchChromium();
//   const { page } = await openPage(browser, rig, { window: "main" });
//   ...
//   await browser.close(); await rig.close();
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { realBackendUnavailable, startRealBackend, type RealBackend, type RealBackendOptions } from "./realBackend";
import { ScriptedServer, type ScriptedAnswer } from "./scriptedServer";
import { installShellObject, seedStorage } from "./shellObject";

export { realBackendUnavailable } from "./realBackend";
export type { RecordedCall, ScriptedAnswer, ScriptedReply } from "./scriptedServer";

/** The built page (CMake passes LUMVEX_DIST; by default the repository's dist/). */
export const distDir = process.env.LUMVEX_DIST ?? fileURLToPath(new URL("../../../dist", import.meta.url));
export const chromiumPath = process.env.LUMVEX_CHROMIUM ?? "/usr/bin/chromium";

export type WindowLabel = "main" | "settings";

/** An answer of /ipc/ as the page's bridge would receive it. */
export interface IpcAnswer {
  status: number;
  type: string;
  text: string;
  /** The parsed value of a JSON answer. */
  json?: unknown;
}

export interface Rig {
  mode: "scripted" | "real";
  url: string;
  /** Calls a command from the test itself, as the window `window` would. */
  call(key: string, args?: Record<string, unknown>, window?: WindowLabel): Promise<IpcAnswer>;
  close(): Promise<void>;
}

export interface ScriptedRig extends Rig {
  mode: "scripted";
  /** Its calls, scripted answers and events: `server.calls`, `server.script(key, answer)`, `server.emit(...)`. */
  server: ScriptedServer;
}

export interface RealRig extends Rig {
  mode: "real";
  /** Its temporary folders (`fontsDir`, `dataDir`) and its standard error text. */
  backend: RealBackend;
  /** Grants a path as the desktop shell's save dialog does when the user chooses it. */
  grantSavePath(path: string): Promise<void>;
}

async function callOver(url: string, key: string, args: Record<string, unknown>, window: WindowLabel): Promise<IpcAnswer> {
  const response = await fetch(`${url}/ipc/${encodeURIComponent(key)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Lumvex-Window": window },
    body: JSON.stringify(args),
  });
  const type = response.headers.get("Content-Type") ?? "";
  const text = await response.text();
  const answer: IpcAnswer = { status: response.status, type, text };
  if (response.status === 200 && type.startsWith("application/json")) answer.json = JSON.parse(text);
  return answer;
}

function requireDist(): void {
  if (!existsSync(`${distDir}/index.html`)) {
    throw new Error(`The page is not built: ${distDir}/index.html is missing (build the web_dist target)`);
  }
}

export async function startScriptedRig(script: Record<string, ScriptedAnswer> = {}): Promise<ScriptedRig> {
  requireDist();
  const server = new ScriptedServer(distDir, script);
  const url = await server.start();
  return {
    mode: "scripted",
    url,
    server,
    call: (key, args = {}, window = "main") => callOver(url, key, args, window),
    close: () => server.close(),
  };
}

/** Starts the real backend; check realBackendUnavailable() first (through skipWhenMissing). */
export async function startRealRig(options: RealBackendOptions = {}): Promise<RealRig> {
  requireDist();
  const backend = await startRealBackend(distDir, options);
  return {
    mode: "real",
    url: backend.url,
    backend,
    call: (key, args = {}, window = "main") => callOver(backend.url, key, args, window),
    grantSavePath: async (path) => {
      const response = await fetch(`${backend.url}/testing/grant-save-path`, { method: "POST", body: path });
      if (response.status !== 200) throw new Error(`the save path was not granted: ${response.status}`);
    },
    close: () => backend.close(),
  };
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // Root in a container has no user namespaces for chromium's sandbox.
    chromiumSandbox: false,
    args: ["--no-first-run", "--no-default-browser-check"],
  });
}

export interface PageOptions {
  /** Which window's address to load; "main" by default. */
  window?: WindowLabel;
  /** Install the shell object (the desktop shell's bridge); true by default. False is a plain browser. */
  shell?: boolean;
  colorScheme?: "light" | "dark";
  reducedMotion?: "reduce" | "no-preference";
  /** Local-storage entries present before the page's first load (key as stored, "lumvex:size"). */
  storage?: Record<string, string>;
  /** Install playwright's fake clock, paused, before the page loads: timers move only by page.clock.runFor(). */
  clock?: boolean;
  /** Open the page in this context (two windows sharing one storage) instead of a new one. */
  context?: BrowserContext;
  viewport?: { width: number; height: number };
}

export interface OpenedPage {
  page: Page;
  context: BrowserContext;
  /** The command keys of every /ipc/ request the page made, in order. */
  ipcCalls: string[];
  /** Every path the page requested from the rig (documents, scripts, styles, /events). */
  requests: string[];
  /** Uncaught errors of the page's scripts. */
  errors: string[];
}

export async function openPage(browser: Browser, rig: Rig, options: PageOptions = {}): Promise<OpenedPage> {
  const label = options.window ?? "main";
  const context =
    options.context ??
    (await browser.newContext({
      colorScheme: options.colorScheme ?? "light",
      reducedMotion: options.reducedMotion ?? "no-preference",
      viewport: options.viewport ?? { width: 1200, height: 780 },
    }));
  const page = await context.newPage();
  const origin = new URL(rig.url).origin;
  if (options.shell ?? true) await page.addInitScript(installShellObject, { label, origin });
  if (options.storage) {
    await page.addInitScript(seedStorage, { entries: options.storage, origin });
  }
  if (options.clock) {
    // Paused from the start: the page's timers move only by page.clock.runFor().
    const start = Date.parse("2030-01-01T00:00:00Z");
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
  }

  const opened: OpenedPage = { page, context, ipcCalls: [], requests: [], errors: [] };
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.origin !== origin) return;
    opened.requests.push(url.pathname);
    if (url.pathname.startsWith("/ipc/")) opened.ipcCalls.push(decodeURIComponent(url.pathname.slice(5)));
  });
  page.on("pageerror", (error) => opened.errors.push(error.message));
  await page.goto(`${rig.url}/${label === "settings" ? "index.html?window=settings" : ""}`);
  return opened;
}

/** Where tests write screenshots when LUMVEX_SCREENSHOTS names a folder; undefined otherwise. */
export function screenshotPath(name: string): string | undefined {
  const folder = process.env.LUMVEX_SCREENSHOTS;
  return folder ? `${folder}/${name}.png` : undefined;
}
