import { describe, expect, it } from "vitest";
import { defaultGoogleFilters, subsetCounts, visibleCatalog } from "../main/sections";
import type { GoogleFontEntry } from "../types";
import { entry } from "./testing/entries";
import {
  browserBody,
  catalogCountText,
  catalogInfoRows,
  categoryClicked,
  inspectorMeta,
  inspectorNote,
  installButtonState,
  languageChoices,
  samplesFontSize,
  samplesMeta,
  samplesText,
  subsetLabel,
  tileSize,
  uninstallLabel,
  variantStyles,
} from "./catalogBrowser";


const en = new Intl.NumberFormat("en-US");
const wght = { tag: "wght", name: "Weight", min_value: 100, default_value: 400, max_value: 900 };

describe("filter bar", () => {
  it.each([
    ["latin-ext", "Latin Extended"],
    ["chinese-hongkong", "Chinese Hongkong"],
    ["cyrillic", "Cyrillic"],
    ["cyrillic-ext", "Cyrillic Extended"],
    ["", ""],
    ["ext-x", "Extended X"],
  ])("subsetLabel(%j) is %j", (name, label) => expect(subsetLabel(name)).toBe(label));

  it("lists Any language, then the whole catalogue's subsets most frequent first, counts without grouping", () => {
    const entries = [
      ...Array.from({ length: 1650 }, (_, i) => entry({ family: `F${i}`, subsets: ["latin"] })),
      entry({ family: "X", subsets: ["latin-ext"] }),
    ];
    expect(languageChoices(subsetCounts(entries))).toEqual([
      { value: "", label: "Any language" },
      { value: "latin", label: "Latin (1650)" },
      { value: "latin-ext", label: "Latin Extended (1)" },
    ]);
  });

  it.each<[string, string, string]>([
    ["", "Serif", "Serif"],
    ["Serif", "Serif", ""],
    ["Serif", "Display", "Display"],
    ["", "", ""],
    ["Serif", "", ""],
  ])("category %j, click on %j gives %j", (current, clicked, expected) => {
    const next = categoryClicked({ ...defaultGoogleFilters, category: current, sort: "newest", variableOnly: true }, clicked);
    expect(next).toEqual({ ...defaultGoogleFilters, category: expected, sort: "newest", variableOnly: true });
  });

  it.each<[number, number, string]>([
    [1700, 1700, "1,700 families"],
    [37, 1700, "37 of 1,700"],
    [0, 0, "0 families"],
  ])("%i of %i reads %j", (visible, total, text) => expect(catalogCountText(visible, total, en)).toBe(text));
});

describe("visible list (the main window's) for the browser's cases", () => {
  const list = (entries: GoogleFontEntry[], f: Partial<typeof defaultGoogleFilters>, q = "") =>
    visibleCatalog(entries, { ...defaultGoogleFilters, ...f }, q).map((e) => e.family);

  it("popular: an unranked family comes after 1,500, unranked ones keep catalogue order", () => {
    const entries = [entry({ family: "Z1" }), entry({ family: "Ranked", popularity: 1500 }), entry({ family: "Z2" })];
    expect(list(entries, {})).toEqual(["Ranked", "Z1", "Z2"]);
  });
  it("newest: later dates first, a family without a date last", () => {
    const entries = [entry({ family: "None" }), entry({ family: "Old", date_added: "2023-12-31" }), entry({ family: "New", date_added: "2024-05-01" })];
    expect(list(entries, { sort: "newest" })).toEqual(["New", "Old", "None"]);
  });
  it("search covers designers, ignoring case and surrounding spaces", () => {
    const entries = [entry({ family: "Alpha", designers: ["Jane Doe"] }), entry({ family: "Beta", designers: ["John"] })];
    expect(list(entries, {}, "  JANE ")).toEqual(["Alpha"]);
    expect(list(entries, {}, "bet")).toEqual(["Beta"]);
  });
  it("variable only and a subset combine", () => {
    const entries = [entry({ family: "V", axes: [wght], subsets: ["greek"] }), entry({ family: "S", subsets: ["greek"] }), entry({ family: "W", axes: [wght] })];
    expect(list(entries, { variableOnly: true, subset: "greek" })).toEqual(["V"]);
  });
});

describe("sizes and body", () => {
  it.each([
    [0, 88, 20],
    [25, 116, 39],
    [100, 200, 96],
    [250, 200, 96],
    [Number.NaN, 116, 39],
  ])("size %d: tile %d px, samples %d px", (size, tile, samples) => {
    expect(tileSize(size)).toBe(tile);
    expect(samplesFontSize(size)).toBe(samples);
  });
  it.each<[object, string]>([
    [{ error: "Network error: x", totalCount: 0 }, "error"],
    [{ error: "Network error: x", totalCount: 5 }, "grid"],
    [{ loading: true, totalCount: 0 }, "loading"],
    [{ loading: true, totalCount: 5, visibleCount: 0 }, "empty"],
    [{ viewMode: "strips" }, "strips"],
    [{ viewMode: "whatever" }, "list"],
  ])("%o shows %s", (over, body) =>
    expect(browserBody({ error: null, loading: false, totalCount: 5, visibleCount: 5, viewMode: "grid", ...over })).toBe(body));
});

describe("entries", () => {
  it("samples line: category, styles, variable, designers", () => {
    expect(samplesMeta(entry({ family: "A", variants: ["400", "700"], axes: [wght], designers: ["X", "Y"] }))).toBe("Sans Serif · 2 styles · Variable · X, Y");
    expect(samplesMeta(entry({ family: "A", category: "Serif" }))).toBe("Serif · 1 style");
  });
  it.each<[Partial<GoogleFontEntry>, string, string]>([
    [{}, "Hello", "Hello"],
    [{}, "", "Fam"],
    [{ subsets: ["japanese", "latin-ext"] }, "Hello", "あ"],
    [{ subsets: ["japanese", "latin"] }, "Hello", "Hello"],
  ])("samples text of %o with %j is %j", (over, preview, text) => expect(samplesText(entry({ family: "Fam", ...over }), preview)).toBe(text));

  it("install button states", () => {
    expect(installButtonState(entry({ family: "A", is_installed: true }), false, false)).toEqual({ kind: "installed", text: "Installed" });
    expect(installButtonState(entry({ family: "A", is_installed: true }), false, true)).toEqual({ kind: "installed", text: "" });
    expect(installButtonState(entry({ family: "A B" }), false, false)).toEqual({
      kind: "button",
      disabled: false,
      spinner: false,
      text: "Install",
      tooltip: "Install",
      ariaLabel: "Install A B",
    });
    expect(installButtonState(entry({ family: "A", in_library: true }), true, false)).toMatchObject({
      disabled: true,
      spinner: true,
      text: "Installing…",
      tooltip: "A font with this name is already in your library",
    });
    expect(installButtonState(entry({ family: "A" }), true, true)).toMatchObject({ text: "", disabled: true });
  });
});

describe("inspector", () => {
  it("lists variants with their weight names, italic and unparsable keys", () => {
    expect(variantStyles(["300", "400", "400i", "700", "950", "i", "regular", "0"]).map((s) => [s.label, s.weight, s.italic])).toEqual([
      ["Light", 300, false],
      ["Regular", 400, false],
      ["Regular Italic", 400, true],
      ["Bold", 700, false],
      ["950", 950, false],
      ["Regular Italic", 400, true],
      ["Regular", 400, false],
      ["Regular", 400, false],
    ]);
  });
  it("leaves out empty facts but always shows the license", () => {
    expect(catalogInfoRows(entry({ family: "A", subsets: ["latin", "latin-ext"], date_added: "2020-01-02" }))).toEqual([
      { label: "Languages", value: "latin, latin-ext" },
      { label: "Added", value: "2020-01-02" },
      { label: "License", value: "Open source (OFL / Apache)" },
    ]);
    expect(catalogInfoRows(entry({ family: "A", designers: ["X", "Y"], popularity: 12, last_modified: "2024-01-01", subsets: [] }))).toEqual([
      { label: "Designers", value: "X, Y" },
      { label: "Updated", value: "2024-01-01" },
      { label: "Popularity", value: "#12" },
      { label: "License", value: "Open source (OFL / Apache)" },
    ]);
  });
  it("notes and the remove caption", () => {
    const elsewhere = entry({ family: "A", is_installed: true, installed_elsewhere: true, in_library: true });
    expect(inspectorNote(elsewhere)).toBe("Installed by your other Lumvex app. Remove it there to delete its files.");
    expect(uninstallLabel(elsewhere)).toBe("Turn Off");
    expect(inspectorNote(entry({ family: "A", in_library: true }))).toBe("A family with this name is already in your library.");
    expect(inspectorNote(entry({ family: "A", in_library: true, is_installed: true }))).toBeNull();
    expect(uninstallLabel(entry({ family: "A", is_installed: true }))).toBe("Remove");
    expect(inspectorMeta(entry({ family: "A", variants: ["400", "400i"], axes: [wght] }))).toBe("Sans Serif · 2 styles · Variable");
  });
});
