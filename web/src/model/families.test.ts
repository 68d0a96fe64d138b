import { describe, expect, it } from "vitest";
import { familyKey, groupFamilies, representativeScore, type NameComparer } from "./families";
import { face } from "./testing/faces";

// The user's locale is whatever the machine says; these tests fix it.
const english: NameComparer = new Intl.Collator("en", { sensitivity: "base" });

describe("familyKey", () => {
  it.each([
    ["Helvetica Neue", "helvetica neue"],
    ["HELVETICA NEUE", "helvetica neue"],
    ["  Spaced  ", "  spaced  "],
    ["Café", "café"],
    ["İstanbul", "i̇stanbul"], // locale-independent: dotted capital I keeps its combining dot
    ["ΣΊΣΥΦΟΣ", "σίσυφος"],
  ])("%j → %j", (name, key) => {
    expect(familyKey(name)).toBe(key);
  });
});

describe("representativeScore", () => {
  it.each([
    ["Regular 400/5", { weight: 400, width: 5, is_italic: false, style: "Regular" }, -1],
    ["REGULAR counts as regular", { weight: 400, width: 5, is_italic: false, style: "REGULAR" }, -1],
    ["Book 400/5", { weight: 400, width: 5, is_italic: false, style: "Book" }, 0],
    ["Bold 700/5", { weight: 700, width: 5, is_italic: false, style: "Bold" }, 300],
    ["Condensed 400/3", { weight: 400, width: 3, is_italic: false, style: "Condensed" }, 100],
    ["Italic 400/5", { weight: 400, width: 5, is_italic: true, style: "Italic" }, 1000],
    ["Light 300/3", { weight: 300, width: 3, is_italic: false, style: "Light" }, 200],
  ])("%s scores %i", (_name, fields, score) => {
    expect(representativeScore(fields)).toBe(score);
  });
});

describe("groupFamilies", () => {
  it("gives an empty list for no faces", () => {
    expect(groupFamilies([], english)).toEqual([]);
  });

  it("puts case variants of a name into one group written as its representative writes it", () => {
    const bold = face({ family: "HELVETICA NEUE", style: "Bold", weight: 700 });
    const regular = face({ family: "Helvetica Neue", style: "Regular" });
    const [group, ...rest] = groupFamilies([bold, regular], english);
    expect(rest).toEqual([]);
    expect(group!.key).toBe("helvetica neue");
    expect(group!.name).toBe("Helvetica Neue");
    expect(group!.rep).toBe(regular);
    expect(group!.fonts).toEqual([bold, regular]); // input order
  });

  it("keeps the earliest face among equal least scores", () => {
    const condensed = face({ style: "Condensed", weight: 400, width: 3 });
    const medium = face({ style: "Medium", weight: 500, width: 5 });
    expect(representativeScore(condensed)).toBe(representativeScore(medium));
    expect(groupFamilies([condensed, medium], english)[0]!.rep).toBe(condensed);
    expect(groupFamilies([medium, condensed], english)[0]!.rep).toBe(medium);
  });

  it("picks the italic closest to 400 and normal width when a family has only italics", () => {
    const faces = [
      face({ style: "Bold Italic", weight: 700, is_italic: true }),
      face({ style: "Light Italic", weight: 350, is_italic: true }),
      face({ style: "Italic Condensed", weight: 400, width: 4, is_italic: true }),
    ];
    expect(groupFamilies(faces, english)[0]!.rep).toBe(faces[1]);
  });

  it("prefers any upright face over an italic one", () => {
    const faces = [face({ style: "Italic", is_italic: true }), face({ style: "Black", weight: 1000, width: 9 })];
    expect(groupFamilies(faces, english)[0]!.rep).toBe(faces[1]);
  });

  it.each([
    ["two of three active", [true, true, false], 2, "partial"],
    ["all active", [true, true, true], 3, "active"],
    ["none active", [false, false, false], 0, "inactive"],
  ])("%s: activeCount %i, status %s", (_name, states, count, status) => {
    const group = groupFamilies(states.map((is_active) => face({ is_active })), english)[0]!;
    expect(group.activeCount).toBe(count);
    expect(group.status).toBe(status);
  });

  it("derives the flags: protected and monospaced need every face, variable any face", () => {
    const group = groupFamilies(
      [
        face({ is_system_protected: true, is_monospaced: true, is_variable: false }),
        face({ is_system_protected: false, is_monospaced: true, is_variable: true }),
        face({ is_system_protected: true, is_monospaced: false, is_variable: false }),
      ],
      english,
    )[0]!;
    expect([group.isProtected, group.isVariable, group.isMonospaced]).toEqual([false, true, false]);
    const allFixed = groupFamilies([face({ is_monospaced: true, is_system_protected: true })], english)[0]!;
    expect([allFixed.isProtected, allFixed.isVariable, allFixed.isMonospaced]).toEqual([true, false, true]);
  });

  it("lists distinct sources and scripts in order of first appearance", () => {
    const group = groupFamilies(
      [
        face({ source: "system", scripts: ["latin", "greek"] }),
        face({ source: "local", scripts: ["cyrillic", "latin"] }),
        face({ source: "system", scripts: [] }),
        face({ source: "google_fonts", scripts: ["greek", "arabic"] }),
      ],
      english,
    )[0]!;
    expect(group.sources).toEqual(["system", "local", "google_fonts"]);
    expect(group.scripts).toEqual(["latin", "greek", "cyrillic", "arabic"]);
  });

  it("keeps equal source and script lists once, the faces' own list where they all hold one", () => {
    const latin = ["latin"];
    const [a, b, c] = groupFamilies(
      [
        face({ family: "A", source: "local", scripts: latin }),
        face({ family: "A", source: "local", scripts: latin }),
        face({ family: "B", source: "local", scripts: ["latin"] }),
        face({ family: "C", source: "system", scripts: ["greek"] }),
        face({ family: "C", source: "local", scripts: ["latin"] }),
      ],
      english,
    );
    expect(a!.scripts).toBe(latin);
    expect(b!.scripts).toBe(latin);
    expect(a!.sources).toBe(b!.sources);
    expect(a!.sources).toEqual(["local"]);
    expect(c!.sources).toEqual(["system", "local"]);
    expect(c!.scripts).toEqual(["greek", "latin"]);
    expect(latin).toEqual(["latin"]);
  });

  it("sorts by name at base strength, digits as characters, stably", () => {
    const names = ["Font 2", "Zeta", "Café", "avenir", "Font 10", "Cafe", "AVENIR NEXT", "Avenir"];
    const groups = groupFamilies(names.map((family) => face({ family })), english);
    // "avenir" and "Avenir" share a key; "Café" and "Cafe" are two groups that
    // compare equal and keep the order of their first faces.
    expect(groups.map((g) => g.name)).toEqual(["avenir", "AVENIR NEXT", "Café", "Cafe", "Font 10", "Font 2", "Zeta"]);
    expect(groups.find((g) => g.key === "avenir")!.fonts).toHaveLength(2);
  });

  it("hands the comparison to the injected comparer", () => {
    const reverse: NameComparer = { compare: (a, b) => (a < b ? 1 : a > b ? -1 : 0) };
    const groups = groupFamilies([face({ family: "A" }), face({ family: "C" }), face({ family: "B" })], reverse);
    expect(groups.map((g) => g.name)).toEqual(["C", "B", "A"]);
  });

  it("groups a partial family on its own, with its own representative and status", () => {
    const regular = face({ family: "Part", style: "Regular", is_active: true });
    const bold = face({ family: "Part", style: "Bold", weight: 700, is_active: false });
    const group = groupFamilies([bold], english)[0]!;
    expect(group.rep).toBe(bold);
    expect(group.status).toBe("inactive");
    expect(groupFamilies([regular, bold], english)[0]!.status).toBe("partial");
  });
});
