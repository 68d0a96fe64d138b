// The rig's stand-in for what the desktop shell installs in a page before
// any page script runs: window.__LUMVEX_SHELL__, with events delivered from
// the rig's server (GET /events, a Server-Sent-Events stream of
// {event, payload, target} JSON). Over HTTP the server cannot see which view
// a call comes from, so calls to /ipc/ carry the window's label in the
// X-Lumvex-Window header; the real shell takes the label from the view.
//
// This function is serialised into the page by playwright: it must not use
// anything from its surroundings.

export interface ShellObjectOptions {
  label: string;
  origin: string;
}

export function installShellObject({ label, origin }: ShellObjectOptions): void {
  if (window.location.origin !== origin) return;
  const listeners = new Set<(event: string, payloadJson: string) => void>();
  const shell = {
    label,
    listen(fn: (event: string, payloadJson: string) => void) {
      listeners.add(fn);
      return () => {
        listeners.delete(fn);
      };
    },
    deliver(event: string, payloadJson: string) {
      for (const fn of [...listeners]) {
        try {
          fn(event, payloadJson);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
    },
  };
  Object.defineProperty(window, "__LUMVEX_SHELL__", { value: Object.freeze(shell), configurable: false, writable: false });

  const pageFetch = window.fetch.bind(window);
  window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    const address = input instanceof Request ? input.url : String(input);
    const url = new URL(address, window.location.href);
    if (url.origin === window.location.origin && url.pathname.startsWith("/ipc/")) {
      const headers = new Headers(init?.headers ?? (input instanceof Request ? input.headers : undefined));
      headers.set("X-Lumvex-Window", label);
      return pageFetch(input, { ...init, headers });
    }
    return pageFetch(input, init);
  };

  const source = new EventSource("/events");
  source.onmessage = (message) => {
    let sent: { event?: unknown; payload?: unknown; target?: unknown };
    try {
      sent = JSON.parse(message.data);
    } catch {
      return;
    }
    if (typeof sent.event !== "string") return;
    if (sent.target != null && sent.target !== "" && sent.target !== label) return;
    shell.deliver(sent.event, JSON.stringify(sent.payload ?? null));
  };
}

export interface SeededStorage {
  entries: Record<string, string>;
  origin: string;
}

/** Seeds local storage once per tab, before the page first reads it; serialised into the page as the function above. */
export function seedStorage({ entries, origin }: SeededStorage): void {
  if (window.location.origin !== origin || sessionStorage.getItem("lumvex-rig-seeded")) return;
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  sessionStorage.setItem("lumvex-rig-seeded", "1");
}
