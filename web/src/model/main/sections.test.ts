import { describe, expect, it } from "vitest";
import { groupFamilies } from "./deps";
import {
  collectionNames,
  emptyStateMessage,
  folderName,
  footerText,
  googleInstalledCount,
  sectionFonts,
  sectionIsGone,
  sectionKey,
  sectionTitle,
  shownSection,
  subsetCounts,
  visibleCatalog,
  visibleFamilies,
  type Section,
} from "./sections";
import { face, snapshotOf } from "./testing/faces";
import type { GoogleFontEntry } from "./deps";

describe("section keys and the stored section", () => {
  it.each<[Section, string]>([
    [{ kind: "all" }, "all"],
    [{ kind: "google-installed" }, "google-installed"],
    [{ kind: "collection", id: "c1" }, "collection:c1"],
    [{ kind: "smart", id: "active" }, "smart:active"],
    [{ kind: "smart-custom", id: "s1" }, "smart-custom:s1"],
    [{ kind: "ext", id: "vaq-web-export" }, "ext:vaq-web-export"],
    [{ kind: "folder", path: "/a/b/" }, "folder:/a/b/"],
  ])("%o has the key %s", (section, key) => expect(sectionKey(section)).toBe(key));

  it.each([[{ kind: "bogus" }], [null], ["all"], [{ kind: 3 }], [{}]])("stored %o shows All Fonts", (stored) =>
    expect(shownSection(stored)).toEqual({ kind: "all" }),
  );

  it("keeps a known stored section with its id", () =>
    expect(shownSection({ kind: "smart", id: "nope" })).toEqual({ kind: "smart", id: "nope" }));

  it.each([
    ["/Users/me/Fonts/", "Fonts"],
    ["/Users/me/Fonts///", "Fonts"],
    ["/", "/"],
    ["Fonts", "Fonts"],
  ])("folderName of %s is %s", (path, name) => expect(folderName(path)).toBe(name));
});

describe("faces of a section", () => {
  const sys = face({ family: "Sys", source: "system", is_system_protected: true });
  const mine = face({ family: "Mine", path: "/Fonts/Extra/a.ttf", is_variable: true });
  const sub = face({ family: "Sub", path: "/Fonts/Extra/sub/b.otf", is_active: false, is_monospaced: true });
  const other = face({ family: "Other", path: "/Fonts/Extra2/c.ttf", source: "google_fonts" });
  const snapshot = snapshotOf([sys, mine, sub, other], {
    collections: [{ id: "c1", name: "C", font_ids: [other.id, "gone-id", mine.id], is_project: false }],
    smart_collections: [{ id: "s1", name: "S", match_all: true, rules: [{ field: "family", op: "is", value: "sub" }] }],
    watched_folders: ["/Fonts/Extra/"],
  });
  const ids = (s: Section, showSystem = true) => sectionFonts(snapshot, s, showSystem).map((f) => f.family);

  it.each<[Section, boolean, string[]]>([
    [{ kind: "all" }, true, ["Sys", "Mine", "Sub", "Other"]],
    [{ kind: "all" }, false, ["Mine", "Sub", "Other"]],
    [{ kind: "mine" }, true, ["Mine", "Sub", "Other"]],
    [{ kind: "google" }, false, ["Sys", "Mine", "Sub", "Other"]],
    [{ kind: "google-installed" }, true, ["Other"]],
    [{ kind: "collection", id: "c1" }, true, ["Mine", "Other"]],
    [{ kind: "collection", id: "nope" }, true, []],
    [{ kind: "smart", id: "inactive" }, false, ["Sub"]],
    [{ kind: "smart", id: "active" }, false, ["Sys", "Mine", "Other"]],
    [{ kind: "smart", id: "variable" }, true, ["Mine"]],
    [{ kind: "smart", id: "monospaced" }, true, ["Sub"]],
    [{ kind: "smart", id: "unknown" }, true, ["Sys", "Mine", "Sub", "Other"]],
    [{ kind: "smart-custom", id: "s1" }, true, ["Sub"]],
    [{ kind: "smart-custom", id: "gone" }, true, []],
    [{ kind: "folder", path: "/Fonts/Extra/" }, true, ["Mine", "Sub"]],
    [{ kind: "folder", path: "/Fonts/Extra//" }, true, ["Mine", "Sub"]],
    [{ kind: "ext", id: "x" }, true, []],
  ])("%o (system fonts %s) holds %o", (section, showSystem, families) => expect(ids(section, showSystem)).toEqual(families));

  it.each<[Section, boolean, boolean]>([
    [{ kind: "collection", id: "c1" }, true, false],
    [{ kind: "collection", id: "c2" }, true, true],
    [{ kind: "smart-custom", id: "s1" }, true, false],
    [{ kind: "smart-custom", id: "s2" }, true, true],
    [{ kind: "folder", path: "/Fonts/Extra/" }, true, false],
    [{ kind: "folder", path: "/Fonts/Extra" }, true, true],
    [{ kind: "folder", path: "/Fonts/Extra/" }, false, true],
    [{ kind: "ext", id: "vaq-web-export" }, true, false],
    [{ kind: "ext", id: "other" }, true, true],
    [{ kind: "smart", id: "whatever" }, true, false],
    [{ kind: "all" }, false, false],
  ])("%o with watched folders %s is gone: %s", (section, folders, gone) =>
    expect(sectionIsGone(section, snapshot, [{ id: "vaq-web-export" }], folders)).toBe(gone),
  );

  it("lists a collection's family with its member faces only, and names the collections of a family", () => {
    const regular = face({ family: "Fam" });
    const bold = face({ family: "Fam", style: "Bold", weight: 700 });
    const snap = snapshotOf([regular, bold], {
      collections: [
        { id: "a", name: "Alpha", font_ids: [bold.id], is_project: false },
        { id: "b", name: "Beta", font_ids: [], is_project: false },
      ],
    });
    const listed = visibleFamilies(sectionFonts(snap, { kind: "collection", id: "a" }, true), noFilters, "");
    expect(listed.map((g) => g.fonts.length)).toEqual([1]);
    expect(collectionNames(snap, groupFamilies(snap.fonts)[0]!)).toEqual(["Alpha"]);
  });

  it("counts installed Google families by exact name", () =>
    expect(
      googleInstalledCount([
        face({ family: "Roboto", source: "google_fonts" }),
        face({ family: "roboto", source: "google_fonts" }),
        face({ family: "Roboto", source: "google_fonts", style: "Bold" }),
        face({ family: "Local" }),
      ]),
    ).toBe(2));
});

const noFilters = { statusFilter: "all", variableOnly: false, monoOnly: false };

describe("listed families: filters and search", () => {
  const fonts = [
    face({ family: "Active" }),
    face({ family: "Partial" }),
    face({ family: "Partial", style: "Bold", weight: 700, is_active: false }),
    face({ family: "Off", is_active: false, designer: "Jane Doe" }),
    face({ family: "Var", is_variable: true, postscript_name: "VarPS-Wide" }),
    face({ family: "Mono", is_monospaced: true }),
    face({ family: "HalfMono", is_monospaced: true }),
    face({ family: "HalfMono", style: "Italic", is_italic: true }),
    face({ family: "Nul", designer: "With\u0000Nul" }),
  ];
  const names = (filters: Partial<typeof noFilters>, q = "") =>
    visibleFamilies(fonts, { ...noFilters, ...filters }, q).map((g) => g.name);

  it.each<[Partial<typeof noFilters>, string, string[]]>([
    [{}, "", ["Active", "HalfMono", "Mono", "Nul", "Off", "Partial", "Var"]],
    [{ statusFilter: "active" }, "", ["Active", "HalfMono", "Mono", "Nul", "Partial", "Var"]],
    [{ statusFilter: "inactive" }, "", ["Off", "Partial"]],
    [{ statusFilter: "weird" }, "", ["Active", "HalfMono", "Mono", "Nul", "Off", "Partial", "Var"]],
    [{ variableOnly: true }, "", ["Var"]],
    [{ monoOnly: true }, "", ["Mono"]],
    [{}, "bold", ["Partial"]],
    [{}, "  BOLD  ", ["Partial"]],
    [{}, "jane", ["Off"]],
    [{}, "varps-w", ["Var"]],
    [{}, "italic", ["HalfMono"]],
    [{}, "mono", ["HalfMono", "Mono"]],
    [{ statusFilter: "inactive" }, "act", []],
    // A query never matches across two names of a family, nor across the separator of the joined names.
    [{}, "partialbold", []],
    [{}, "regular\u0000bold", []],
    [{}, "regularbold", []],
    [{}, "\u0000", ["Nul"]],
    [{}, "with\u0000nul", ["Nul"]],
  ])("filters %o and search %j list %o", (filters, q, expected) => expect(names(filters, q)).toEqual(expected));
});

describe("catalogue lists", () => {
  const entry = (over: Partial<GoogleFontEntry> & { family: string }): GoogleFontEntry =>
    ({
      category: "Sans Serif",
      variants: ["400"],
      axes: [],
      subsets: ["latin"],
      designers: [],
      popularity: 0,
      trending: 0,
      date_added: "",
      last_modified: "",
      primary_script: "",
      is_noto: false,
      is_installed: false,
      installed_elsewhere: false,
      in_library: false,
      ...over,
    }) as GoogleFontEntry;
  const entries = [
    entry({ family: "Zero", popularity: 0, trending: 3, date_added: "2020-01-01", subsets: ["latin", "greek"] }),
    entry({ family: "Five", popularity: 5, trending: 0, date_added: "2022-05-01", category: "Serif", designers: ["Ann Lee"] }),
    entry({ family: "One", popularity: 1, trending: 1, date_added: "2021-01-01", axes: [{ tag: "wght", name: "Weight", min_value: 100, default_value: 400, max_value: 900 }], subsets: ["cyrillic", "greek"] }),
  ];
  const list = (f: Partial<{ category: string; subset: string; sort: string; variableOnly: boolean }>, q = "") =>
    visibleCatalog(entries, { category: "", subset: "", sort: "popular", variableOnly: false, ...f }, q).map((e) => e.family);

  it.each<[object, string, string[]]>([
    [{}, "", ["One", "Five", "Zero"]],
    [{ sort: "trending" }, "", ["One", "Zero", "Five"]],
    [{ sort: "newest" }, "", ["Five", "One", "Zero"]],
    [{ sort: "name" }, "", ["Five", "One", "Zero"]],
    [{ sort: "other" }, "", ["One", "Five", "Zero"]],
    [{ category: "Serif" }, "", ["Five"]],
    [{ subset: "greek" }, "", ["One", "Zero"]],
    [{ variableOnly: true }, "", ["One"]],
    [{}, " ann ", ["Five"]],
  ])("filters %o, search %j: %o", (f, q, expected) => expect(list(f, q)).toEqual(expected));

  it("counts subsets, highest first, ties in first-met order", () =>
    expect(subsetCounts(entries)).toEqual([
      ["latin", 2],
      ["greek", 2],
      ["cyrillic", 1],
    ]));
});

describe("texts", () => {
  const snapshot = snapshotOf([], {
    collections: [{ id: "c1", name: "Brand", font_ids: [], is_project: false }],
  });
  const title = (section: Section, visibleCount = 1, extra = {}) =>
    sectionTitle({ section, snapshot, visibleCount, catalogLoading: false, catalogEntryCount: 3, visibleCatalogCount: 1, ...extra });

  it.each<[Section, number, object, string, string]>([
    [{ kind: "all" }, 1, {}, "All Fonts", "1 typeface"],
    [{ kind: "mine" }, 0, {}, "My Fonts", "0 typefaces"],
    [{ kind: "all" }, 1234, {}, "All Fonts", "1,234 typefaces"],
    [{ kind: "google" }, 0, {}, "Google Fonts", "1 families"],
    [{ kind: "google" }, 0, { catalogLoading: true, catalogEntryCount: 0 }, "Google Fonts", "Loading catalog…"],
    [{ kind: "google" }, 0, { catalogStale: true }, "Google Fonts", "1 families · older than a day"],
    [{ kind: "google" }, 0, { catalogStale: true, catalogEntryCount: 0, visibleCatalogCount: 0 }, "Google Fonts", "0 families"],
    [{ kind: "collection", id: "c1" }, 2, {}, "Brand", "2 typefaces"],
    [{ kind: "collection", id: "gone" }, 2, {}, "Collection", "2 typefaces"],
    [{ kind: "smart", id: "monospaced" }, 2, {}, "Fixed Width", "2 typefaces"],
    [{ kind: "smart", id: "x" }, 2, {}, "Smart Collection", "2 typefaces"],
    [{ kind: "smart-custom", id: "x" }, 2, {}, "Smart Collection", "2 typefaces"],
    [{ kind: "folder", path: "/home/me/Fonts//" }, 12, {}, "Fonts", "12 typefaces · /home/me/Fonts//"],
    [{ kind: "ext", id: "e" }, 0, { editionItem: { label: "Smart Rules", subtitle: "Bulk" } }, "Smart Rules", "Bulk"],
    [{ kind: "ext", id: "e" }, 0, {}, "", ""],
  ])("%o with %d families: %s / %s", (section, n, extra, t, sub) => expect(title(section, n, extra)).toEqual({ title: t, subtitle: sub }));

  const empty = (over: object) =>
    emptyStateMessage({ loaded: true, scanning: false, fontCount: 5, query: "", filtersActive: false, section: { kind: "all" }, inDesktopShell: true, ...over });
  it.each<[object, string]>([
    [{ loaded: false }, "Indexing your fonts…"],
    [{ scanning: true, fontCount: 0 }, "Indexing your fonts…"],
    [{ scanning: true, query: " zz " }, "No fonts match “zz”."],
    [{ filtersActive: true }, "No fonts match the current filters."],
    [{ section: { kind: "smart", id: "inactive" } }, "Every font is active."],
    [{ section: { kind: "smart", id: "active" } }, "No fonts here yet."],
    [{ section: { kind: "folder", path: "/x" } }, "No fonts found in this folder."],
    [{ section: { kind: "smart-custom", id: "x" } }, "No fonts match this smart collection’s conditions."],
    [{ section: { kind: "google-installed" } }, "You haven’t installed any Google Fonts yet. Browse the catalog to add some."],
    [{}, "No fonts found."],
  ])("empty state %o says %s", (over, text) => expect(empty(over)).toBe(text));

  it("names the plain-browser note outside the shell", () => expect(empty({ inDesktopShell: false })).toMatch(/desktop application/));

  it.each<[object, string]>([
    [{ inactive_fonts: 1, estimated_memory_saved_mb: 0.45, total_fonts: 3 }, "1 inactive · ~0 MB saved"],
    [{ inactive_fonts: 1234, estimated_memory_saved_mb: 555.3, total_fonts: 3000 }, "1,234 inactive · ~555 MB saved"],
    [{ inactive_fonts: 5, estimated_memory_saved_mb: 2.5, total_fonts: 5 }, "5 inactive · ~3 MB saved"],
    [{ inactive_fonts: 0, estimated_memory_saved_mb: 0, total_fonts: 1234 }, "1,234 fonts, all active"],
  ])("footer of %o", (summary, text) =>
    expect(footerText({ total_families: 0, active_fonts: 0, variable_fonts: 0, ...summary } as never).text).toBe(text),
  );
});
