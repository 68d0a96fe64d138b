import { describe, expect, it } from "vitest";
import { keptFaces, shareFaceTexts, sharedInstallResult, sharedSnapshot, withKeptFaces } from "./faceTexts";
import { face } from "./testing/faces";
import type { Font, LibrarySnapshot } from "./types";

const wght = { tag: "wght", name: "Weight", min_value: 100, default_value: 400, max_value: 900 };

/** Faces as the parser gives them: every list its own array. */
function parsed(fonts: Font[]): Font[] {
  return JSON.parse(JSON.stringify(fonts)) as Font[];
}

describe("shareFaceTexts", () => {
  const faces = () =>
    parsed([
      face({ family: "One", license: "OFL 1.1 …", scripts: ["latin", "greek"], axes: [wght], designer: "Ann" }),
      face({ family: "One", style: "Bold", license: "OFL 1.1 …", scripts: ["latin", "greek"], axes: [wght], designer: null }),
      face({ family: "Two", license: null, scripts: ["greek", "latin"], axes: [], designer: "Ann" }),
      face({ family: "Three", scripts: [], axes: [] }),
    ]);

  it("leaves every face's values as they were", () => {
    const fonts = faces();
    const before = parsed(fonts);
    expect(shareFaceTexts(fonts)).toBe(fonts);
    expect(fonts).toEqual(before);
  });

  it.each<[string, number, number, "scripts" | "axes", boolean]>([
    ["equal script lists", 0, 1, "scripts", true],
    ["equal axes", 0, 1, "axes", true],
    ["empty axes", 2, 3, "axes", true],
    ["the same scripts in another order", 0, 2, "scripts", false],
    ["different axes", 1, 2, "axes", false],
  ])("%s: one array %s", (_, a, b, field, shared) => {
    const fonts = shareFaceTexts(faces());
    expect(fonts[a]![field] === fonts[b]![field]).toBe(shared);
  });

  it("keeps a script list and an axis list apart even when their JSON is equal", () => {
    const fonts = shareFaceTexts(faces());
    expect(fonts[3]!.scripts).not.toBe(fonts[3]!.axes);
    expect(fonts[3]!.scripts).toEqual([]);
  });

  it("passes over what is not a face record or not of the field's kind", () => {
    const odd = [null, 7, { family: 3, scripts: "latin", axes: null }, { family: "X", scripts: ["a"] }] as unknown as Font[];
    const before = JSON.parse(JSON.stringify(odd)) as unknown;
    expect(() => shareFaceTexts(odd)).not.toThrow();
    expect(odd).toEqual(before);
    expect(shareFaceTexts(undefined as unknown as Font[])).toBeUndefined();
  });
});

describe("answers with faces", () => {
  const twoFaces = () => parsed([face({ scripts: ["latin"] }), face({ scripts: ["latin"] })]);

  it.each<[string, (fonts: Font[]) => { fonts: Font[] }]>([
    ["a snapshot", (fonts) => sharedSnapshot({ fonts } as LibrarySnapshot)],
    ["an activation report", (fonts) => sharedSnapshot({ fonts, summary: {} as LibrarySnapshot["summary"], failures: [] })],
    ["an install result", (fonts) => sharedInstallResult({ snapshot: { fonts } as LibrarySnapshot, failures: [] }).snapshot],
  ])("%s shares its faces' lists", (_, share) => {
    const { fonts } = share(twoFaces());
    expect(fonts[0]!.scripts).toBe(fonts[1]!.scripts);
  });

  it("takes an answer without faces as it is", () => {
    expect(sharedSnapshot(null as unknown as LibrarySnapshot)).toBeNull();
    expect(sharedInstallResult(null as unknown as Parameters<typeof sharedInstallResult>[0])).toBeNull();
    expect(sharedSnapshot({} as LibrarySnapshot)).toEqual({});
  });
});

describe("keptFaces", () => {
  const held = [
    face({ family: "A", scripts: ["latin"], axes: [wght] }),
    face({ family: "B", scripts: ["latin", "greek"] }),
    face({ family: "C" }),
  ];
  const again = () => parsed(held);

  it("answers the held list when every face came back as it was, in order", () => {
    expect(keptFaces(held, again())).toBe(held);
  });

  it.each<[string, (next: Font[]) => Font[], boolean[]]>([
    ["one face switched off", (n) => (n[1]!.is_active = false, n), [true, false, true]],
    ["another script list", (n) => (n[1]!.scripts = ["latin"], n), [true, false, true]],
    ["another axis range", (n) => (n[0]!.axes = [{ ...wght, max_value: 700 }], n), [false, true, true]],
    ["a field more", (n) => (Object.assign(n[2]!, { extra: 1 }), n), [true, true, false]],
    ["a face gone", (n) => n.slice(0, 2), [true, true]],
    ["a face added", (n) => [...n, face({ family: "D" })], [true, true, true, false]],
    ["the order changed", (n) => [n[2]!, n[0]!, n[1]!], [true, true, true]],
  ])("%s: equal faces keep their held records, others are the new ones", (_, change, kept) => {
    const next = change(again());
    const out = keptFaces(held, next);
    expect(out).not.toBe(held);
    expect(out).toEqual(next);
    expect(out.map((f) => held.includes(f))).toEqual(kept);
  });

  it("keeps the new snapshot's other parts and the held faces where they are equal", () => {
    const snapshot = { fonts: held, collections: [] } as unknown as LibrarySnapshot;
    const next = { fonts: again(), collections: [{ id: "c" }] } as unknown as LibrarySnapshot;
    const out = withKeptFaces(snapshot, next);
    expect(out.fonts).toBe(held);
    expect(out.collections).toBe(next.collections);
    expect(withKeptFaces(snapshot, null as unknown as LibrarySnapshot)).toBeNull();
    expect(keptFaces(held, undefined as unknown as Font[])).toBeUndefined();
  });
});
