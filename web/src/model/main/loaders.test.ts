import { describe, expect, it } from "vitest";
import type { GoogleFontEntry } from "./deps";
import { FaceLoader, faceStyle, maxSubsetChars, subsetAlias, type FaceLoaderHost, type FaceStyle } from "./faceLoader";
import { CatalogFaceLoader, type CatalogLoaderHost } from "./catalogFaceLoader";
import { face } from "./testing/faces";

const tick = () => new Promise((r) => setTimeout(r, 0));

interface HostOptions {
  /** Names the system resolves by local(); by default every full and PostScript name. */
  localNames?: (name: string) => boolean;
  /** Whether a face loaded by family draws the style the text asks for, or always the family's regular face. */
  familyDrawsStyle?: boolean | null;
  badBytes?: Set<string>;
  failSubset?: boolean;
}

function faceHost(over: Partial<FaceLoaderHost> & HostOptions = {}) {
  const reads: string[] = [];
  const added: [string, string][] = [];
  const tried: string[] = [];
  const styles = new Map<string, FaceStyle>();
  const pendingReads: Array<() => void> = [];
  const read = (what: string, fail = false) => {
    reads.push(what);
    return new Promise<Uint8Array>((resolve, reject) =>
      pendingReads.push(() => (fail ? reject(new Error("cannot subset")) : resolve(new Uint8Array([what.length])))),
    );
  };
  const host: FaceLoaderHost = {
    inDesktopShell: () => true,
    readFace: (id) => read(id),
    readFaceSubset: (id, text) => read(`${id}:${text}`, over.failSubset),
    addFace: async (alias, source, style) => {
      if (typeof source === "string") {
        tried.push(source);
        const name = JSON.parse(source.slice("local(".length, -1)) as string;
        if (!(over.localNames ?? (() => true))(name)) throw new Error("no local face");
      } else if (over.badBytes?.has(alias)) throw new Error("bad bytes");
      styles.set(alias, style);
      added.push([alias, typeof source === "string" ? source : "bytes"]);
    },
    // A face by family draws its own style only where the system picks by style.
    measure: (font) => {
      if (over.familyDrawsStyle === null) return Number.NaN;
      const family = /"([^"]+)"$/.exec(font)![1]!;
      const asks = font.split(" ").slice(0, 3).join(" ");
      const own = styles.get(family)!;
      return over.familyDrawsStyle === false || asks === "normal 400 normal" ? 100 : 100 + Number(own.fontWeight) + (own.fontStyle === "italic" ? 1 : 0);
    },
    ...over,
  };
  return { host, reads, added, tried, pendingReads };
}

describe("library face loading", () => {
  const bold = { family: "Dune Sans", style: "Bold", weight: 700, full_name: "Dune Sans Bold", postscript_name: "DuneSans-Bold" };
  const regular = { family: "Dune Sans", style: "Regular", weight: 400, full_name: "Dune Sans Regular", postscript_name: "DuneSans-Regular" };
  it.each([
    ["by full name", bold, (n: string) => n === "Dune Sans Bold", true, ['local("Dune Sans Bold")'], "", false],
    ["by PostScript name", bold, (n: string) => n === "DuneSans-Bold", true, ['local("Dune Sans Bold")', 'local("DuneSans-Bold")'], "", false],
    ["by family, drawn in its style", bold, (n: string) => n === "Dune Sans", true, ['local("Dune Sans Bold")', 'local("DuneSans-Bold")', 'local("Dune Sans")'], "-f", false],
    // The system draws the regular face for every style: a false match, read instead.
    ["not by family when the family's regular face is drawn", bold, (n: string) => n === "Dune Sans", false, ['local("Dune Sans Bold")', 'local("DuneSans-Bold")', 'local("Dune Sans")'], null, true],
    ["by family for the regular face, which nothing can tell apart", regular, (n: string) => n === "Dune Sans", false, ['local("Dune Sans Regular")', 'local("DuneSans-Regular")', 'local("Dune Sans")'], "-f", false],
    ["not by family when nothing can be measured", bold, (n: string) => n === "Dune Sans", null, ['local("Dune Sans Bold")', 'local("DuneSans-Bold")', 'local("Dune Sans")'], null, true],
    ["by no name", bold, () => false, true, ['local("Dune Sans Bold")', 'local("DuneSans-Bold")', 'local("Dune Sans")'], null, true],
  ])("an active face is found %s", async (_, fields, localNames, familyDrawsStyle, tried, suffix, reads) => {
    const { host, tried: asked, reads: read, pendingReads } = faceHost({ localNames, familyDrawsStyle });
    const f = face(fields);
    const result = new FaceLoader(host).load(f);
    await tick();
    pendingReads.forEach((r) => r());
    expect(asked).toEqual(tried);
    expect(read).toEqual(reads ? [f.id] : []);
    expect(await result).toBe(suffix === null ? `lv-${f.id}` : `lv-${f.id}${suffix}`);
  });

  it("writes names as CSS strings and skips names that are missing or repeated", async () => {
    const { host, tried } = faceHost({ localNames: () => false });
    void new FaceLoader(host).load(face({ family: 'Odd"Name', full_name: 'Odd"Name', postscript_name: null }));
    await tick();
    expect(tried).toEqual(['local("Odd\\"Name")']);
  });

  it("gives the font face and the text the face's own weight, style and width", () => {
    expect(faceStyle({ weight: 700, width: 3, is_italic: true })).toEqual({ fontWeight: "700", fontStyle: "italic", fontStretch: "condensed" });
    expect(faceStyle({ weight: 0, width: 0, is_italic: false })).toEqual({ fontWeight: "400", fontStyle: "normal", fontStretch: "normal" });
    expect(faceStyle({ weight: 2000, width: 42, is_italic: false })).toEqual({ fontWeight: "1000", fontStyle: "normal", fontStretch: "ultra-expanded" });
  });

  it("reads only the sample's glyphs for a short sample, once per face and text, and the whole face apart", async () => {
    const { host, reads, added, pendingReads } = faceHost({ localNames: () => false });
    const loader = new FaceLoader(host);
    const f = face({ family: "Cjk", is_active: false });
    const tile = loader.load(f, "漢字");
    expect(loader.load(f, "漢字")).toBe(tile);
    const row = loader.load(f, "Aa");
    const whole = loader.load(f);
    const long = loader.load(f, "x".repeat(maxSubsetChars + 1));
    expect(long).toBe(whole);
    await tick();
    pendingReads.forEach((r) => r());
    expect(await Promise.all([tile, row, whole])).toEqual([subsetAlias(f, "漢字"), subsetAlias(f, "Aa"), `lv-${f.id}`]);
    expect(subsetAlias(f, "Aa")).toBe(`lv-3hn9j-${f.id}`);
    expect(reads).toEqual([`${f.id}:漢字`, `${f.id}:Aa`, f.id]);
    expect(added.map((a) => a[0])).toEqual([subsetAlias(f, "漢字"), subsetAlias(f, "Aa"), `lv-${f.id}`]);
  });

  it("draws an active face found by name from the system for a sample too, and a face the subsetter refuses whole", async () => {
    const known = faceHost();
    const a = face({ family: "A" });
    expect(await new FaceLoader(known.host).load(a, "Aa")).toBe(`lv-${a.id}`);
    expect(known.reads).toEqual([]);

    const refusing = faceHost({ failSubset: true });
    const loader = new FaceLoader(refusing.host);
    const b = face({ family: "B", is_active: false });
    const tile = loader.load(b, "Aa");
    await tick();
    refusing.pendingReads.forEach((r) => r());
    await tick();
    refusing.pendingReads.forEach((r) => r());
    expect(await tile).toBe(`lv-${b.id}`);
    // The whole face read for the tile serves the samples view as well.
    expect(await loader.load(b)).toBe(`lv-${b.id}`);
    expect(refusing.reads).toEqual([`${b.id}:Aa`, b.id]);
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
    expect(await new FaceLoader(outside.host).load(face({ family: "X", is_active: false }), "Aa")).toBeNull();
    expect(outside.reads).toEqual([]);
    const bad = face({ family: "Bad", is_active: false });
    const rejecting = faceHost({ badBytes: new Set([`lv-${bad.id}`]) });
    const result = new FaceLoader(rejecting.host).load(bad);
    await tick();
    rejecting.pendingReads.forEach((r) => r());
    expect(await result).toBeNull();
  });

  it.each([
    ["/f/NimbusSans-Regular.t1", true, null],
    ["/f/C059-Bold.pfb", false, null],
    ["/f/6x13.pcf.gz", true, null],
    ["/f/fixed.bdf", false, null],
    ["/f/a.cff", false, null],
    ["/f/a.dfont", true, null],
    ["/f/a.WOFF2", false, "lv-"],
    ["/f/a.ttc", true, "lv-"],
  ])("a face of %s (active %s) the web view cannot draw fails at once", async (path, is_active, prefix) => {
    const { host, reads, tried, pendingReads } = faceHost();
    const f = face({ family: "Nimbus Sans", full_name: "Nimbus Sans Regular", path, is_active });
    const whole = new FaceLoader(host).load(f);
    const subset = new FaceLoader(host).load(f, "Aa");
    await tick();
    pendingReads.forEach((r) => r());
    await tick();
    pendingReads.forEach((r) => r());
    const results = await Promise.all([whole, subset]);
    if (prefix === null) {
      expect(results).toEqual([null, null]);
      expect(reads).toEqual([]);
      expect(tried).toEqual([]);
    } else {
      for (const alias of results) expect(alias).toMatch(/^lv-/);
    }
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
