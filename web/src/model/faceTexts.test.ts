import { describe, expect, it } from "vitest";
import { shareFaceTexts, sharedInstallResult, sharedReport, sharedSnapshot } from "./faceTexts";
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
    ["an activation report", (fonts) => sharedReport({ fonts, summary: {} as LibrarySnapshot["summary"], failures: [] })],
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
