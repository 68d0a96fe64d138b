// The rig's real-backend mode: the program lumvex_bridge_server serves dist/
// and answers /ipc/ through the real command dispatcher, on a library of its
// own in temporary folders. It sees only the fonts of a private fontconfig
// configuration: copies of the DejaVu files in a temporary font folder, and
// nothing else, so the test never reads or changes the user's setup.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { copyFile, mkdir, mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { stopProcess } from "./processes";

export const bundleIdentifier = "com.kirnalab.lumvex.direct";
export const dejavuFolder = "/usr/share/fonts/truetype/dejavu";

/** Why the real backend cannot run here, or null when it can. */
export function realBackendUnavailable(): string | null {
  const binary = process.env.LUMVEX_BRIDGE_SERVER;
  if (!binary) {
    return "LUMVEX_BRIDGE_SERVER is not set (the test command sets it to the built lumvex_bridge_server)";
  }
  if (!existsSync(binary)) return `lumvex_bridge_server has not been built (${binary} does not exist)`;
  return null;
}

export interface RealBackend {
  url: string;
  /** The temporary root holding every folder below; removed by close(). */
  root: string;
  /** The font folder the private fontconfig configuration lists. */
  fontsDir: string;
  /** The application data folder handed to the server. */
  dataDir: string;
  /** Everything the server wrote to its standard error stream so far. */
  stderr(): string;
  close(): Promise<void>;
}

function xmlText(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

async function privateFontconfig(root: string, configHome: string): Promise<{ conf: string; fontsDir: string }> {
  const fontsDir = join(root, "fonts");
  const cacheDir = join(root, "fontconfig-cache");
  await mkdir(fontsDir, { recursive: true });
  await mkdir(cacheDir, { recursive: true });
  for (const name of await readdir(dejavuFolder)) {
    if (name.endsWith(".ttf")) await copyFile(join(dejavuFolder, name), join(fontsDir, name));
  }
  const conf = join(root, "fonts.conf");
  // The backend switches a file off with a conf file in the user's conf.d
  // folder; the private configuration includes that folder, as the system's
  // fonts.conf does, or no switch-off would ever take effect.
  await writeFile(
    conf,
    `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>${xmlText(fontsDir)}</dir>
  <cachedir>${xmlText(cacheDir)}</cachedir>
  <include ignore_missing="yes">${xmlText(join(configHome, "fontconfig", "conf.d"))}</include>
</fontconfig>
`,
  );
  return { conf, fontsDir };
}

function waitForPort(child: ChildProcess, stderr: () => string, timeoutMs: number): Promise<number> {
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => fail(new Error(`lumvex_bridge_server did not report its port within ${timeoutMs} ms`)), timeoutMs);
    function fail(error: Error) {
      clearTimeout(timer);
      child.kill("SIGKILL");
      reject(new Error(`${error.message}\n${stderr()}`));
    }
    child.stdout!.on("data", (chunk: Buffer) => {
      seen += chunk.toString("utf8");
      const match = /listening (\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    child.once("error", (error) => fail(error));
    child.once("exit", (code, signal) => fail(new Error(`lumvex_bridge_server ended before listening (${signal ?? code})`)));
  });
}

export interface RealBackendOptions {
  /** Further environment variables of the server (the Google Fonts service it uses). */
  env?: Record<string, string>;
}

export async function startRealBackend(dist: string, options: RealBackendOptions = {}): Promise<RealBackend> {
  const reason = realBackendUnavailable();
  if (reason) throw new Error(reason);
  const root = await mkdtemp(join(tmpdir(), "lumvex-rig-"));
  const home = join(root, "home");
  const dataHome = join(root, "data-home");
  const configHome = join(root, "config-home");
  const cacheHome = join(root, "cache-home");
  for (const folder of [home, dataHome, configHome, cacheHome]) await mkdir(folder, { recursive: true });
  const dataDir = join(dataHome, bundleIdentifier);
  const { conf, fontsDir } = await privateFontconfig(root, configHome);

  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    LANG: process.env.LANG ?? "C.UTF-8",
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: configHome,
    XDG_CACHE_HOME: cacheHome,
    FONTCONFIG_FILE: conf,
    FONTCONFIG_PATH: root,
    ...options.env,
  };
  let errors = "";
  const child = spawn(process.env.LUMVEX_BRIDGE_SERVER!, ["--dist", dist, "--data", dataDir], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.stderr!.on("data", (chunk: Buffer) => {
    errors += chunk.toString("utf8");
  });
  let port: number;
  try {
    port = await waitForPort(child, () => errors, 20_000);
  } catch (error) {
    await rm(root, { recursive: true, force: true });
    throw error;
  }
  child.removeAllListeners("exit");

  return {
    url: `http://127.0.0.1:${port}`,
    root,
    fontsDir,
    dataDir,
    stderr: () => errors,
    async close() {
      await stopProcess(child);
      await rm(root, { recursive: true, force: true });
    },
  };
}
