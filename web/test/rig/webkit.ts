// The page in plain WebKitGTK, for the benchmark beside chromium: Debian's
// MiniBrowser (WebKitGTK's own small browser, shipped with libwebkit2gtk)
// driven by WebKitWebDriver, the driver the end-to-end tests drive the
// program with, on a private Xvfb when there is no display. WebDriver cannot
// run scripts before the page's own, so the shell object and seeded storage
// reach the page as the scripted server's prelude (`shellPrelude`). The few
// WebDriver calls needed are written here rather than pulling in a client.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import type { Readable } from "node:stream";
import type { Rig, WindowLabel } from "./rig";
import { stopProcess } from "./processes";
import { installShellObject, seedStorage } from "./shellObject";

/** MiniBrowser of the installed WebKitGTK 4.1 (LUMVEX_MINIBROWSER overrides). */
export function miniBrowserPath(): string | undefined {
  if (process.env.LUMVEX_MINIBROWSER) return process.env.LUMVEX_MINIBROWSER;
  let folders: string[] = [];
  try {
    folders = readdirSync("/usr/lib");
  } catch {
    return undefined;
  }
  for (const folder of folders) {
    const candidate = `/usr/lib/${folder}/webkit2gtk-4.1/MiniBrowser`;
    if (existsSync(candidate)) return candidate;
  }
  return undefined;
}

const driverPath = process.env.LUMVEX_WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver";

/** Why WebKitGTK cannot be measured here, or undefined when it can. */
export function webkitUnavailable(): string | undefined {
  if (!existsSync(driverPath)) return `${driverPath} is missing (Debian package webkit2gtk-driver)`;
  if (!miniBrowserPath()) return "MiniBrowser is missing (Debian package libwebkit2gtk-4.1-0)";
  if (!process.env.DISPLAY && !existsSync("/usr/bin/Xvfb")) return "there is no display and no Xvfb";
  return undefined;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

/** A private X server; answers its display name once it takes clients. */
async function startXvfb(): Promise<{ display: string; process: ChildProcess }> {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise<string>((resolve, reject) => {
    let text = "";
    const out = xvfb.stdio[3] as Readable;
    out.setEncoding("utf8");
    out.on("data", (chunk: string) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it took clients`)));
    xvfb.once("error", reject);
  });
  return { display, process: xvfb };
}

interface Answer {
  value?: unknown;
}

/** The driver and its display; `session()` opens one MiniBrowser window. */
export class WebKitDriver {
  private constructor(
    private readonly base: string,
    private readonly driver: ChildProcess,
    private readonly xvfb: ChildProcess | undefined,
  ) {}

  /**
   * `env` is added to the driver's environment, which the driver hands on to
   * every browser it starts (WebKit reads switches such as
   * WEBKIT_DISABLE_COMPOSITING_MODE from there); an undefined value takes
   * the variable out.
   */
  static async start(env: Record<string, string | undefined> = {}): Promise<WebKitDriver> {
    let xvfb: ChildProcess | undefined;
    let display = process.env.DISPLAY;
    if (!display) {
      const started = await startXvfb();
      xvfb = started.process;
      display = started.display;
    }
    const port = await freePort();
    const driverEnv: Record<string, string | undefined> = { ...process.env, DISPLAY: display, NO_AT_BRIDGE: "1", GTK_THEME: "Adwaita", ...env };
    for (const [name, value] of Object.entries(driverEnv)) if (value === undefined) delete driverEnv[name];
    const driver = spawn(driverPath, [`--port=${port}`], { env: driverEnv, stdio: "ignore" });
    const base = `http://127.0.0.1:${port}`;
    const deadline = Date.now() + 20_000;
    for (;;) {
      try {
        if ((await fetch(`${base}/status`)).ok) break;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline || driver.exitCode !== null) {
        await Promise.all([stopProcess(driver), stopProcess(xvfb)]);
        throw new Error("WebKitWebDriver did not start");
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    return new WebKitDriver(base, driver, xvfb);
  }

  async call(method: string, path: string, body?: unknown): Promise<unknown> {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as Answer;
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${response.status} ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  async session(): Promise<WebKitSession> {
    const value = (await this.call("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary: miniBrowserPath(), args: ["--automation"] } },
      },
    })) as { sessionId: string };
    const session = new WebKitSession(this, `/session/${value.sessionId}`);
    await session.command("POST", "/timeouts", { script: 300_000, pageLoad: 60_000 });
    return session;
  }

  /**
   * The environments of the browsers this driver has started and that still
   * run (read from /proc), so a caller can check what they were given.
   */
  browserEnvironments(): Map<string, string>[] {
    const found: Map<string, string>[] = [];
    let entries: string[] = [];
    try {
      entries = readdirSync("/proc").filter((name) => /^\d+$/.test(name));
    } catch {
      return found;
    }
    for (const pid of entries) {
      try {
        // The parent's pid is the fourth field, after the name in parentheses.
        const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
        const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
        if (parent !== this.driver.pid) continue;
        const env = new Map<string, string>();
        for (const entry of readFileSync(`/proc/${pid}/environ`, "utf8").split("\0")) {
          const eq = entry.indexOf("=");
          if (eq > 0) env.set(entry.slice(0, eq), entry.slice(eq + 1));
        }
        found.push(env);
      } catch {
        // ended meanwhile, or not ours to read
      }
    }
    return found;
  }

  async close(): Promise<void> {
    await stopProcess(this.driver);
    await stopProcess(this.xvfb);
  }
}

export class WebKitSession {
  constructor(
    private readonly driver: WebKitDriver,
    private readonly path: string,
  ) {}

  command(method: string, path: string, body?: unknown): Promise<unknown> {
    return this.driver.call(method, `${this.path}${path}`, body);
  }

  goto(url: string): Promise<unknown> {
    return this.command("POST", "/url", { url });
  }

  /** Sizes the window so that the page's own area is width × height. */
  async setViewport(width: number, height: number): Promise<void> {
    const inner = async () => (await this.evaluate(() => [window.innerWidth, window.innerHeight], null)) as number[];
    for (let attempt = 0; attempt < 3; attempt++) {
      const [w, h] = await inner();
      if (w === width && h === height) return;
      const rect = (await this.command("GET", "/window/rect")) as { width: number; height: number };
      await this.command("POST", "/window/rect", { width: rect.width + width - w!, height: rect.height + height - h! });
    }
  }

  /**
   * Runs `fn(arg)` in the page and answers its (awaited) value. `fn` is sent
   * as source text, so it may use nothing from its surroundings.
   */
  async evaluate<A, R>(fn: (arg: A) => R | Promise<R>, arg: A): Promise<R> {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn.toString()})(arguments[0])).then(
        (value) => done({ ok: value === undefined ? null : value }),
        (error) => done({ error: String((error && error.stack) || error) }));`;
    const answer = (await this.command("POST", "/execute/async", { script, args: [arg] })) as { ok?: R; error?: string };
    if (answer.error !== undefined) throw new Error(`in WebKitGTK: ${answer.error}`);
    return answer.ok as R;
  }

  close(): Promise<unknown> {
    return this.command("DELETE", "").catch(() => undefined);
  }
}

/** The script that installs the shell object (as window `label`) and seeds `storage`, as a server prelude. */
export function shellPrelude(rig: Rig, label: WindowLabel, storage: Record<string, string> = {}): string {
  const origin = new URL(rig.url).origin;
  return [
    `(${installShellObject.toString()})(${JSON.stringify({ label, origin })});`,
    `(${seedStorage.toString()})(${JSON.stringify({ entries: storage, origin })});`,
  ].join("\n");
}
