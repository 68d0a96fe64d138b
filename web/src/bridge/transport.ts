// How a call and an event travel between the page and the desktop shell.
// This is the only module that knows it; everything else goes through
// `invoke`, `listen` and `emit`.
//
// A call is a POST to the page's own origin at "/ipc/" + the percent-encoded
// command key, with the JSON object of its arguments (or raw bytes) as the
// body. The shell (or, in browser tests, the rig's loopback server) answers
//   200 application/json          the value
//   200 application/octet-stream  raw bytes, handed back as a Uint8Array
//   400 text/plain                the failure text, which the call rejects
//                                 with unchanged (a string, not an Error)
// The shell marks the page as running inside it by defining
// window.__LUMVEX_SHELL__ before any page script runs; it delivers every
// event for this window to the functions registered with its `listen`.

const ipcPath = "/ipc/";
const shellObjectName = "__LUMVEX_SHELL__";

/** The object the shell installs on the page's window. */
export interface LumvexShell {
  /** This window's label: "main" or "settings". */
  readonly label: string;
  /** Where calls go when not to the page's own origin (a page from the development server). */
  readonly ipcBase?: string;
  /** Registers fn for every event delivered to this window; answers its removal. */
  listen(fn: (event: string, payloadJson: string) => void): () => void;
  /** Called by the shell to deliver one event, its payload as JSON text. */
  deliver(event: string, payloadJson: string): void;
}

/** The rejection of a call made outside the desktop shell. */
export const shellMissingText = "The desktop shell is not available in this browser";

function currentShell(): LumvexShell | undefined {
  if (typeof window === "undefined") return undefined;
  const shell = (window as unknown as Record<string, unknown>)[shellObjectName];
  return shell != null && typeof shell === "object" ? (shell as LumvexShell) : undefined;
}

/** True inside the desktop shell; looked up anew at every use, never cached. */
export function inDesktopShell(): boolean {
  return currentShell() !== undefined;
}

/** This window's label as the shell gives it, or undefined outside the shell. */
export function shellWindowLabel(): string | undefined {
  return currentShell()?.label;
}

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

function mediaType(header: string | null): string {
  return (header ?? "").split(";")[0]!.trim().toLowerCase();
}

/**
 * Calls one command (an own command such as "load_library" or a shell
 * operation such as "plugin:window|set_title") with one argument object.
 * Answers the JSON value or the bytes; rejects with the failure text exactly
 * as the shell answered it. No retries, time-outs, caching or queueing.
 */
export async function invoke<T = unknown>(key: string, args: InvokeArgs = {}): Promise<T> {
  if (!inDesktopShell()) throw new Error(shellMissingText);
  const raw = args instanceof Uint8Array || args instanceof ArrayBuffer;
  const response = await fetch((currentShell()?.ipcBase ?? "") + ipcPath + encodeURIComponent(key), {
    method: "POST",
    headers: { "Content-Type": raw ? "application/octet-stream" : "application/json" },
    body: raw ? (args as BodyInit) : JSON.stringify(args),
    cache: "no-store",
  });
  const type = mediaType(response.headers.get("Content-Type"));
  if (response.status === 200 && type === "application/json") {
    return (await response.json()) as T;
  }
  if (response.status === 200 && type === "application/octet-stream") {
    return new Uint8Array(await response.arrayBuffer()) as T;
  }
  if (response.status === 400) {
    throw await response.text();
  }
  throw new Error(`The shell answered ${key} with HTTP ${response.status}`);
}

// --- Events -------------------------------------------------------------------

export interface ShellEvent<T> {
  event: string;
  payload: T;
}
type Handler = (event: ShellEvent<unknown>) => void;
interface Registration {
  event: string;
  handler: Handler;
}

// One registry per shell object, fed by one subscription with the shell: the
// page's listeners are filtered here by event name.
const registries = new WeakMap<LumvexShell, Map<number, Registration>>();
let nextHandlerId = 1;

function reportHandlerFailure(error: unknown): void {
  // One listener's fault must not keep the event from the others.
  if (typeof globalThis.reportError === "function") globalThis.reportError(error);
  else setTimeout(() => { throw error; });
}

function registryOf(shell: LumvexShell): Map<number, Registration> {
  let registry = registries.get(shell);
  if (registry) return registry;
  const created = new Map<number, Registration>();
  registries.set(shell, created);
  shell.listen((name, payloadJson) => {
    let payload: unknown;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      return; // not JSON: no listener could make sense of it
    }
    for (const entry of [...created.values()]) {
      if (entry.event !== name) continue;
      try {
        entry.handler({ event: name, payload });
      } catch (error) {
        reportHandlerFailure(error);
      }
    }
  });
  registry = created;
  return registry;
}

/**
 * Listens to one event sent to any target. Answers the function that stops
 * listening. Outside the shell nothing is set up and the answer does nothing.
 */
export async function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => void> {
  const shell = currentShell();
  if (!shell) return () => {};
  const id = nextHandlerId++;
  const registry = registryOf(shell);
  registry.set(id, { event, handler: handler as Handler });
  try {
    await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
  } catch (failure) {
    registry.delete(id);
    throw failure;
  }
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    registry.delete(id);
    invoke("plugin:event|unlisten", { event, eventId: id }).catch(() => {});
  };
}

/** Sends an event to every window, the sender's own included; nothing outside the shell. */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  if (!inDesktopShell()) return;
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}
