import { describe, expect, it } from "vitest";
import type { GoogleFontEntry } from "./deps";
import {
  automaticCatalogLoad,
  automaticReloadAfterMs,
  failedRefreshText,
  catalogAlias,
  catalogPreviewText,
  catalogSampleText,
  chunkPending,
  css2Url,
  familyValue,
  rewriteCss,
  textHash,
  type PendingRequest,
} from "./catalogRequests";

const entry = (over: Partial<GoogleFontEntry> & { family: string }): GoogleFontEntry =>
  ({ variants: ["400"], axes: [], subsets: ["latin"], designers: [], ...over }) as GoogleFontEntry;
const axis = (tag: string, min: number, max: number) => ({ tag, name: tag, min_value: min, default_value: min, max_value: max });

describe("catalogue previews", () => {
  it.each([
    ["Aa", "3hn9j"],
    ["Бб", "3icvb"],
    ["", "45h"],
  ])("textHash(%j) is %s", (text, hash) => expect(textHash(text)).toBe(hash));

  it.each<[string[], string]>([
    [["japanese", "latin"], "Aa"],
    [["cyrillic-ext", "cyrillic"], "Бб"],
    [["latin-ext", "vietnamese"], "Aa"],
    [[], "Aa"],
    [["constructor", "greek"], "Αα"],
  ])("sample of %o is %s", (subsets, text) => expect(catalogSampleText({ subsets })).toBe(text));

  it.each<[string, string]>([
    ["subset", "gf-3hn9j-Example Sans"],
    ["axes", "gf-vf-Example Sans"],
    ["full", "gf-Example Sans"],
    ["other", "gf-Example Sans"],
  ])("alias in mode %s is %s", (mode, alias) => expect(catalogAlias({ family: "Example Sans" }, { mode, text: "Aa" })).toBe(alias));

  it.each<[Partial<GoogleFontEntry>, boolean, string]>([
    [{ axes: [axis("wght", 100, 900), axis("GRAD", -200, 150), axis("opsz", 8, 144)] }, true, "X:opsz,wght,GRAD@8..144,100..900,-200..150"],
    [{ axes: [axis("wght", 100, 900), axis("GRAD", -200, 150)] }, true, "X:wght,GRAD@100..900,-200..150"],
    [{ axes: [axis("wght", 0.5, 1e-7)] }, true, "X:wght@0.5..0.0000001"],
    [{ axes: [axis("wg\u0001t", 1, 2), axis("wdth", 75, 100), axis("opsz", 8, Number.NaN)] }, true, "X:wdth@75..100"],
    [{ axes: [axis("w&t ", 1, 2)] }, true, "X:w%26t%20@1..2"],
    [{ axes: [axis("wght", 100, 900)], variants: ["400"] }, false, "X"],
    [{ variants: ["400", "700", "400i"] }, true, "X:ital,wght@0,400;0,700;1,400"],
    [{ variants: ["abc", "0i", "300"] }, true, "X:ital,wght@0,300;0,400;1,400"],
    [{ variants: ["300", "300i"] }, false, "X:wght@300"],
    [{ variants: ["400i"] }, false, "X:ital,wght@1,400"],
    [{ variants: ["700", "400"] }, false, "X"],
    [{ variants: [] }, false, "X"],
  ])("family value of %o (axes mode %s)", (over, axes, value) => expect(familyValue(entry({ family: "X", ...over }), axes)).toBe(value));

  it("writes spaces as + in the family and %20 in the text", () => {
    const p: PendingRequest = { entry: entry({ family: "Example Sans" }), request: { mode: "subset", text: "A a" }, alias: "x" };
    expect(css2Url([p])).toBe("https://fonts.googleapis.com/css2?family=Example+Sans&text=A%20a&display=block");
    const full: PendingRequest = { entry: entry({ family: "A&B" }), request: { mode: "full" }, alias: "y" };
    expect(css2Url([full])).toBe("https://fonts.googleapis.com/css2?family=A%26B&display=block");
  });

  it("chunks thirty requests for one text into 24 and 6, apart from other modes", () => {
    const pending: PendingRequest[] = Array.from({ length: 30 }, (_, i) => ({
      entry: entry({ family: `F${i}` }),
      request: { mode: "subset", text: "Aa" },
      alias: `a${i}`,
    }));
    pending.splice(3, 0, { entry: entry({ family: "Full" }), request: { mode: "full" }, alias: "full" });
    pending.push({ entry: entry({ family: "G" }), request: { mode: "subset", text: "Бб" }, alias: "g" });
    const chunks = chunkPending(pending);
    expect(chunks.map((c) => c.length)).toEqual([24, 6, 1, 1]);
    expect(chunks[2]![0]!.alias).toBe("full");
    expect(chunks[3]![0]!.alias).toBe("g");
    expect(chunks[0]![3]!.alias).toBe("a3");
  });

  it("points the chunk's families at their aliases and leaves others", () => {
    const chunk: PendingRequest[] = [{ entry: entry({ family: "Roboto" }), request: { mode: "full" }, alias: "gf-Rob'oto" }];
    const css = "@font-face { font-family: 'Roboto'; } @font-face { font-family:'Other'; }";
    expect(rewriteCss(css, chunk)).toBe("@font-face { font-family: 'gf-Rob\\'oto'; } @font-face { font-family:'Other'; }");
  });
});

describe("catalogue preview text", () => {
  it.each([
    ["a Latin family: the preview text", ["latin", "latin-ext"], "Hello", "Hello"],
    ["a Japanese family without Latin: its glyph", ["japanese"], "Hello", "あ"],
    ["a Japanese family with Japanese text: that text", ["japanese"], "こんにちは", "こんにちは"],
    ["a Thai family with Latin text: its glyph", ["thai"], "Hello", "ก"],
    ["a family of an untabled script: the text (no glyph of its own to offer)", ["nko"], "Hello", "Hello"],
    ["no subsets: the text", [], "Hello", "Hello"],
    ["an empty text stays empty", ["thai"], "", ""],
    ["digits only: as given", ["thai"], "2024", "2024"],
  ])("%s", (_name, subsets, text, expected) => {
    expect(catalogPreviewText({ subsets }, text)).toBe(expected);
  });
});

describe("the catalogue section's automatic load", () => {
  const day = automaticReloadAfterMs;
  const base = { inCatalog: true, loading: false, error: null, entryCount: 10, stale: true, sentAt: null, now: 5 * day };
  it.each([
    ["a stale catalogue on a new visit", {}, { kind: "load" }],
    ["an empty catalogue on a new visit", { entryCount: 0, stale: false }, { kind: "load" }],
    ["a fresh catalogue", { stale: false }, { kind: "none" }],
    ["another section", { inCatalog: false }, { kind: "none" }],
    ["a load under way", { loading: true }, { kind: "none" }],
    ["after a failure, until the user asks", { error: "Network error: offline", sentAt: 0 }, { kind: "none" }],
    // The stale answer to this visit's load is shown; no second request follows it.
    ["a stale answer to this visit's load", { sentAt: 5 * day - 1000 }, { kind: "wait", ms: day - 1000 }],
    ["an empty answer to this visit's load", { entryCount: 0, stale: false, sentAt: 5 * day }, { kind: "wait", ms: day }],
    ["a day after this visit's load", { sentAt: 4 * day }, { kind: "load" }],
    ["a clock set back", { sentAt: 6 * day }, { kind: "wait", ms: day }],
  ])("%s", (_, over, expected) => {
    expect(automaticCatalogLoad({ ...base, ...over })).toEqual(expected);
  });

  it("asks once for as long as the answers stay stale", () => {
    // A section open for an hour with the service unreachable: each answer
    // is stale, and only the visit's first examination sends a request.
    let sentAt: number | null = null;
    let sent = 0;
    for (let now = 0; now < 3_600_000; now += 5_000) {
      const decision = automaticCatalogLoad({ ...base, sentAt, now });
      if (decision.kind === "load") {
        sent++;
        sentAt = now;
      }
    }
    expect(sent).toBe(1);
  });
});

describe("a refresh the user asked for", () => {
  it.each([
    ["downloaded", { is_stale: false, download_failed: false }, null],
    ["an older backend's answer", { is_stale: false }, null],
    ["failed, a saved copy under a day old answered", { is_stale: false, download_failed: true }, "Couldn’t reach Google Fonts. The catalog shown is the saved one."],
    ["failed, an older saved copy answered", { is_stale: true, download_failed: true }, "Couldn’t reach Google Fonts. The saved catalog is older than a day."],
  ])("%s", (_, answer, text) => {
    expect(failedRefreshText(answer)).toBe(text);
  });
});
