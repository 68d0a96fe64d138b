import { describe, expect, it } from "vitest";
import type { GoogleFontEntry } from "./deps";
import { FaceLoader, type FaceLoaderHost } from "./faceLoader";
import { CatalogFaceLoader, type CatalogLoaderHost } from "./catalogFaceLoader";
import { face } from "./testing/faces";

const tick = () => new Promise((r) => setTimeout(r, 0));

function faceHost(over: Partial<FaceLoaderHost> & { localFails?: boolean; badBytes?: Set<string> } = {}) {
  const reads: string[] = [];
  const added: [string, string][] = [];
  const pendingReads: Array<() => void> = [];
  const host: FaceLoaderHost = {
    inDesktopShell: () => true,
    readFace: (id) => {
      reads.push(id);
      return new Promise((resolve) => pendingReads.push(() => resolve(new Uint8Array([id.length]))));
    },
    addFace: async (alias, source) => {
      if (typeof source === "string" && over.localFails) throw new Error("no local face");
      if (typeof source !== "string" && over.badBytes?.has(alias)) throw new Error("bad bytes");
      added.push([alias, typeof source === "string" ? source : "bytes"]);
    },
    ...over,
  };
  return { host, reads, added, pendingReads };
}

describe("library face loading", () => {
  it("loads an active face by its PostScript name without reading it", async () => {
    const { host, reads, added } = faceHost();
    const f = face({ family: "A", postscript_name: 'Odd"Name' });
    expect(await new FaceLoader(host).load(f)).toBe(`lv-${f.id}`);
    expect(reads).toEqual([]);
    expect(added).toEqual([[`lv-${f.id}`, 'local("Odd\\"Name")']]);
  });

  it("reads the bytes when the local load fails or there is no PostScript name", async () => {
    const { host, reads, pendingReads } = faceHost({ localFails: true });
    const loader = new FaceLoader(host);
    const a = face({ family: "A" });
    const b = face({ family: "B", postscript_name: null });
    const results = [loader.load(a), loader.load(b)];
    await tick();
    // b has no name to try first, so its read is asked for first.
    expect(reads).toEqual([b.id, a.id]);
    pendingReads.forEach((r) => r());
    expect(await Promise.all(results)).toEqual([`lv-${a.id}`, `lv-${b.id}`]);
  });

  it("loads a face once until it is forgotten, then anew", async () => {
    const { host, reads, pendingReads } = faceHost();
    const loader = new FaceLoader(host);
    const f = face({ family: "Released", is_active: false });
    const first = loader.load(f);
    expect(loader.load(f)).toBe(first);
    await tick();
    pendingReads.splice(0).forEach((r) => r());
    await first;
    loader.forget(f.id);
    expect(loader.has(f.id)).toBe(false);
    const again = loader.load(f);
    await tick();
    pendingReads.splice(0).forEach((r) => r());
    expect(await again).toBe(`lv-${f.id}`);
    expect(reads).toEqual([f.id, f.id]);
  });

  it.each([
    [62_914_560, 1],
    [62_914_561, 0],
  ])("an inactive face of %d bytes is read %d times", async (size, count) => {
    const { host, reads, pendingReads } = faceHost();
    const f = face({ family: "Big", is_active: false, file_size: size });
    const result = new FaceLoader(host).load(f);
    await tick();
    pendingReads.forEach((r) => r());
    expect(reads.length).toBe(count);
    expect(await result).toBe(count ? `lv-${f.id}` : null);
  });

  it("reads nothing outside the shell, and fails bytes the web view rejects", async () => {
    const outside = faceHost({ inDesktopShell: () => false });
    expect(await new FaceLoader(outside.host).load(face({ family: "X", is_active: false }))).toBeNull();
    expect(outside.reads).toEqual([]);
    const bad = face({ family: "Bad", is_active: false });
    const rejecting = faceHost({ badBytes: new Set([`lv-${bad.id}`]) });
    const result = new FaceLoader(rejecting.host).load(bad);
    await tick();
    rejecting.pendingReads.forEach((r) => r());
    expect(await result).toBeNull();
  });

  it("starts six of eight reads, then one more per finished read, and loads each face once", async () => {
    const { host, reads, pendingReads } = faceHost();
    const loader = new FaceLoader(host);
    const faces = Array.from({ length: 8 }, (_, i) => face({ family: `F${i}`, is_active: false }));
    const results = faces.map((f) => loader.load(f));
    // The same face again, and under its other state, shares the first load.
    expect(loader.load(faces[0]!)).toBe(results[0]!);
    expect(loader.load({ ...faces[1]!, is_active: true })).toBe(results[1]!);
    await tick();
    expect(reads).toEqual(faces.slice(0, 6).map((f) => f.id));
    pendingReads[0]!();
    await tick();
    expect(reads.length).toBe(7);
    expect(reads[6]!).toBe(faces[6]!.id);
    pendingReads[1]!();
    await tick();
    expect(reads[7]!).toBe(faces[7]!.id);
    pendingReads.slice(2).forEach((r) => r());
    await tick();
    pendingReads.forEach((r) => r());
    expect((await Promise.all(results)).every((r) => r?.startsWith("lv-"))).toBe(true);
    expect(reads.length).toBe(8);
  });
});

describe("catalogue family loading", () => {
  const entry = (family: string): GoogleFontEntry => ({ family, variants: ["400"], axes: [], subsets: ["latin"] }) as unknown as GoogleFontEntry;

  function catalogHost(failing: (url: string) => boolean = () => false, fontCount: (alias: string) => number = () => 1) {
    const urls: string[] = [];
    const styles: string[] = [];
    let timer: (() => void) | undefined;
    const timers: number[] = [];
    const host: CatalogLoaderHost = {
      fetchCss: async (url) => {
        urls.push(url);
        if (failing(url)) throw new Error("network");
        const families = [...url.matchAll(/family=([^&:]+)/g)].map((m) => decodeURIComponent(m[1]!.replace(/\+/g, " ")));
        return families.map((f) => `@font-face { font-family: '${f}'; src: url(x); }`).join("\n");
      },
      addStyle: (css) => styles.push(css),
      loadFont: async (alias) => fontCount(alias),
      setTimer: (fn, ms) => {
        timers.push(ms);
        timer = fn;
      },
    };
    return { host, urls, styles, timers, fire: () => timer?.() };
  }

  it("gathers thirty tiles into two sheets with the text key, and asks each alias once", async () => {
    const h = catalogHost();
    const loader = new CatalogFaceLoader(h.host);
    const entries = Array.from({ length: 30 }, (_, i) => entry(`Fam ${i}`));
    const results = entries.map((e) => loader.request(e, { mode: "subset", text: "Aa" }));
    expect(loader.request(entries[0]!, { mode: "subset", text: "Aa" })).toBe(results[0]!);
    expect(h.timers).toEqual([16]);
    h.fire();
    expect(await Promise.all(results)).toEqual(Array(30).fill(true));
    expect(h.urls.length).toBe(2);
    expect(h.urls.every((u) => u.includes("&text=Aa&display=block"))).toBe(true);
    expect(h.urls[0]!.split("family=").length - 1).toBe(24);
    expect(h.styles[0]!).toContain("font-family: 'gf-3hn9j-Fam 0'");
    // A samples row of the same family asks again in mode "full" under its own alias.
    const full = loader.request(entries[0]!, { mode: "full" });
    h.fire();
    expect(await full).toBe(true);
    expect(h.urls[2]!).toBe("https://fonts.googleapis.com/css2?family=Fam+0&display=block");
  });

  it("splits a failing sheet into single requests and fails only the family that fails alone", async () => {
    const h = catalogHost((url) => url.includes("family=B") || url.split("family=").length > 2);
    const loader = new CatalogFaceLoader(h.host);
    const results = ["A", "B", "C"].map((f) => loader.request(entry(f), { mode: "full" }));
    h.fire();
    expect(await Promise.all(results)).toEqual([true, false, true]);
    expect(h.urls.length).toBe(4);
    // Failed for good: asking again sends nothing.
    expect(await loader.request(entry("B"), { mode: "full" })).toBe(false);
    expect(h.urls.length).toBe(4);
  });

  it("fails a sheet that defines no face under the alias", async () => {
    const h = catalogHost(() => false, () => 0);
    const loader = new CatalogFaceLoader(h.host);
    const result = loader.request(entry("A"), { mode: "axes" });
    h.fire();
    expect(await result).toBe(false);
  });
});
