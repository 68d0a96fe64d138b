import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emit, inDesktopShell, invoke, listen, shellMissingText } from "./transport";

type Answer = { status: number; type: string; body: BodyInit };
const requests: Array<{ url: string; init: RequestInit }> = [];
let answer: (url: string) => Answer;
let delivered: ((event: string, payloadJson: string) => void) | undefined;

function installShell() {
  vi.stubGlobal("window", {
    __LUMVEX_SHELL__: {
      label: "main",
      listen: (fn: (event: string, payloadJson: string) => void) => {
        delivered = fn;
        return () => {};
      },
      deliver: () => {},
    },
  });
}

beforeEach(() => {
  requests.length = 0;
  delivered = undefined;
  answer = () => ({ status: 200, type: "application/json", body: "null" });
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      const a = answer(url);
      return new Response(a.body, { status: a.status, headers: { "Content-Type": a.type } });
    }),
  );
  installShell();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("inDesktopShell", () => {
  it("follows the shell object at every use", () => {
    expect(inDesktopShell()).toBe(true);
    vi.stubGlobal("window", {});
    expect(inDesktopShell()).toBe(false);
    installShell();
    expect(inDesktopShell()).toBe(true);
    vi.stubGlobal("window", undefined);
    expect(inDesktopShell()).toBe(false);
  });
});

describe("invoke", () => {
  it("POSTs the JSON arguments to /ipc/ + the encoded key", async () => {
    await invoke("plugin:window|set_title", { title: "General" });
    expect(requests).toHaveLength(1);
    expect(requests[0]!.url).toBe("/ipc/plugin%3Awindow%7Cset_title");
    expect(requests[0]!.init.method).toBe("POST");
    expect(new Headers(requests[0]!.init.headers).get("Content-Type")).toBe("application/json");
    expect(requests[0]!.init.body).toBe('{"title":"General"}');
  });

  it("sends an empty object when a command takes no arguments", async () => {
    await invoke("load_library");
    expect(requests[0]!.init.body).toBe("{}");
  });

  it("sends bytes as application/octet-stream", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    await invoke("some_upload", bytes);
    expect(new Headers(requests[0]!.init.headers).get("Content-Type")).toBe("application/octet-stream");
    expect(requests[0]!.init.body).toBe(bytes);
  });

  it.each<[string, Answer, unknown]>([
    ["a JSON value", { status: 200, type: "application/json", body: '{"a":[1,2]}' }, { a: [1, 2] }],
    ["JSON with a charset", { status: 200, type: "application/json; charset=utf-8", body: "7" }, 7],
    ["raw bytes", { status: 200, type: "application/octet-stream", body: new Uint8Array([0, 255, 7]) }, new Uint8Array([0, 255, 7])],
  ])("answers %s", async (_name, a, expected) => {
    answer = () => a;
    await expect(invoke("x")).resolves.toEqual(expected);
  });

  it("rejects with the failure text exactly, as a string", async () => {
    answer = () => ({ status: 400, type: "text/plain; charset=utf-8", body: "Font 1 not found\n  with spaces " });
    await expect(invoke("read_font_face", { fontId: "1" })).rejects.toBe("Font 1 not found\n  with spaces ");
  });

  it("rejects with an Error for an answer outside the wire form", async () => {
    answer = () => ({ status: 500, type: "text/html", body: "<h1>boom</h1>" });
    await expect(invoke("load_library")).rejects.toThrow("HTTP 500");
  });

  it("rejects without calling anything outside the shell", async () => {
    vi.stubGlobal("window", {});
    await expect(invoke("set_fonts_active", {})).rejects.toThrow(shellMissingText);
    expect(requests).toHaveLength(0);
  });
});

describe("events", () => {
  it("listens through plugin:event|listen and receives only its event's payloads", async () => {
    const got: unknown[] = [];
    const stop = await listen<{ key: string }>("lumvex://pref", (e) => got.push(e.payload));
    expect(requests.map((r) => r.url)).toEqual(["/ipc/plugin%3Aevent%7Clisten"]);
    expect(JSON.parse(requests[0]!.init.body as string)).toMatchObject({ event: "lumvex://pref" });
    delivered!("lumvex://pref", '{"key":"size"}');
    delivered!("lumvex://other", '{"key":"x"}');
    delivered!("lumvex://pref", "not json");
    expect(got).toEqual([{ key: "size" }]);
    stop();
    stop();
    delivered!("lumvex://pref", '{"key":"late"}');
    expect(got).toEqual([{ key: "size" }]);
    expect(requests.map((r) => r.url)).toEqual(["/ipc/plugin%3Aevent%7Clisten", "/ipc/plugin%3Aevent%7Cunlisten"]);
  });

  it("rejects and forgets the listener when the shell refuses listen", async () => {
    answer = () => ({ status: 400, type: "text/plain", body: "Command plugin:event|listen not allowed by ACL" });
    const handler = vi.fn();
    await expect(listen("lumvex://pref", handler)).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    delivered?.("lumvex://pref", "1");
    expect(handler).not.toHaveBeenCalled();
  });

  it("a throwing listener does not keep the event from the next one", async () => {
    const reported = vi.fn();
    vi.stubGlobal("reportError", reported);
    const second = vi.fn();
    await listen("e", () => {
      throw new Error("first fails");
    });
    await listen("e", second);
    delivered!("e", "null");
    expect(second).toHaveBeenCalledWith({ event: "e", payload: null });
    expect(reported).toHaveBeenCalledTimes(1);
  });

  it("emits {event, payload} through plugin:event|emit, null for no payload", async () => {
    await emit("lumvex://catalog-changed");
    await emit("lumvex://pref", { key: "size", json: "30" });
    expect(requests.map((r) => [r.url, JSON.parse(r.init.body as string)])).toEqual([
      ["/ipc/plugin%3Aevent%7Cemit", { event: "lumvex://catalog-changed", payload: null }],
      ["/ipc/plugin%3Aevent%7Cemit", { event: "lumvex://pref", payload: { key: "size", json: "30" } }],
    ]);
  });

  it("sets up nothing and sends nothing outside the shell", async () => {
    vi.stubGlobal("window", {});
    const stop = await listen("e", () => {});
    stop();
    await emit("e", 1);
    expect(requests).toHaveLength(0);
  });
});
