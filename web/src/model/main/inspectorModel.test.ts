import { describe, expect, it } from "vitest";
import { groupFamilies } from "./deps";
import {
  axisSlider,
  familyStatusText,
  infoRows,
  inspectorPreviewValue,
  sampleFontSize,
  shownFace,
  stepFace,
  stylePlaces,
  switchValue,
  tileSize,
  versionText,
  weightName,
} from "./inspectorModel";
import { familyMenu, collectionMenu, catalogMenu, libraryFilterMenu, catalogFilterMenu, type MenuEntry, type MenuItemEntry } from "./menus";
import { face, families } from "./testing/faces";
import type { Font, GoogleFontEntry } from "./deps";
import { sampleTextFor, sourceLabel } from "../formatters";

describe("inspector values", () => {
  it.each([
    ["Version 2.001", "2.001"],
    ["version   3", "3"],
    ["Version ", undefined],
    ["1.0", "1.0"],
    [null, undefined],
  ])("version %j shows %s", (v, text) => expect(versionText(v)).toBe(text));

  it.each([
    [100, "Thin"],
    [650, "650"],
    [900, "Black"],
  ])("weight %d is %s", (w, name) => expect(weightName(w)).toBe(name));

  it.each<[number, number, number | undefined, number, string]>([
    [100, 900, undefined, 1, "37.5%"],
    [0, 20, undefined, 0.1, "50%"],
    [5, 5, undefined, 0.1, "0%"],
    [0, 20, 15, 0.1, "75%"],
  ])("axis %d..%d at %s steps by %d with fill %s", (min, max, set, step, fill) => {
    const values = new Map(set === undefined ? [] : [["wght", set]]);
    const model = axisSlider({ tag: "wght", name: "Weight", min_value: min, default_value: min === 100 ? 400 : 10 > max ? 5 : 10, max_value: max }, values);
    expect(model.step).toBe(step);
    expect(model.fill).toBe(fill);
  });

  it("writes the value with one decimal", () =>
    expect(axisSlider({ tag: "opsz", name: "Optical", min_value: 8, default_value: 14.25, max_value: 144 }, new Map()).label).toBe("14.3"));

  const formatters = {
    formatKind: () => "TrueType",
    scriptLabels: new Map([["latin", "Latin"], ["greek", "Greek"]]),
    fileSizeLabel: (b: number) => `${b} B`,
  };
  it("leaves out rows without a value", () => {
    const bare = face({ family: "Bare", glyph_count: 0, file_size: 0, scripts: [], designer: null, version: "Version " });
    expect(infoRows(bare, [], formatters).map((r) => r.label)).toEqual(["Style", "Full name", "PostScript", "Kind"]);
  });
  it("fills every row a face has", () => {
    const full = face({ family: "Full", glyph_count: 1234, designer: "D", is_monospaced: true, scripts: ["latin", "xx"] });
    expect(infoRows(full, ["A", "B"], formatters)).toEqual([
      { label: "Style", value: "Regular" },
      { label: "Full name", value: "Full Regular" },
      { label: "PostScript", value: "Full-Regular" },
      { label: "Kind", value: "TrueType" },
      { label: "Version", value: "1.000" },
      { label: "Designer", value: "D" },
      { label: "Glyphs", value: "1,234" },
      { label: "Fixed width", value: "Yes" },
      { label: "Languages", value: "Latin, xx" },
      { label: "Collections", value: "A, B" },
      { label: "Size", value: "1000 B" },
    ]);
  });
});

describe("shown and stepped faces", () => {
  const [fam] = families([
    face({ family: "F", style: "Light", weight: 300 }),
    face({ family: "F" }),
    face({ family: "F", style: "Bold", weight: 700 }),
  ]);
  it("starts at the representative and wraps both ways", () => {
    expect(shownFace(fam, null).style).toBe("Regular");
    expect(stepFace(fam, null, 1).style).toBe("Bold");
    expect(stepFace(fam, fam.fonts[2]!.id, 1).style).toBe("Light");
    expect(stepFace(fam, fam.fonts[0]!.id, -1).style).toBe("Bold");
  });
  it("keeps a face by id when the family changes, falling back to the representative", () => {
    const bold = fam.fonts[2]!;
    const [rescanned] = families([face({ family: "F", style: "Black", weight: 900 }), fam.fonts[1]!, bold]);
    expect(shownFace(rescanned, bold.id)).toBe(bold);
    expect(shownFace(rescanned, fam.fonts[0]!.id)).toBe(rescanned.rep);
  });
  it.each([
    [0, 88, 20],
    [25, 116, 39],
    [50, 144, 58],
    [100, 200, 96],
  ])("size %d gives tiles of %d and sample lines of %d", (size, tile, line) => {
    expect(tileSize(size)).toBe(tile);
    expect(sampleFontSize(size)).toBe(line);
  });
  it("describes the status", () => {
    const [partial] = families([...Array.from({ length: 3 }, () => face({ family: "P" })), ...Array.from({ length: 5 }, () => face({ family: "P", is_active: false }))]);
    expect(familyStatusText(partial)).toBe("3/8");
    expect(switchValue(partial)).toBe("mixed");
    expect(familyStatusText(fam)).toBe("Active");
    expect(switchValue(fam)).toBe(true);
  });
});

describe("menus", () => {
  const labels = (entries: MenuEntry[]): unknown[] =>
    entries.map((e) => (e === "separator" ? "-" : e.items ? { [e.label]: labels(e.items) } : e.label));
  const noop = {
    setActive: () => {},
    addToCollection: () => {},
    newCollection: () => {},
    removeFromCollection: () => {},
    reveal: () => {},
    copyText: () => {},
    showInfo: () => {},
  };
  const coll = { id: "c", name: "Brand", font_ids: [], is_project: false };

  it("offers a single family everything", () => {
    const [fam] = families([face({ family: "Inter" })]);
    expect(labels(familyMenu({ families: [fam], collections: [coll], currentCollection: coll }, noop))).toEqual([
      "Deactivate “Inter”",
      "-",
      { "Add to Collection": ["Brand", "-", "New Collection with Selection"] },
      "Remove from “Brand”",
      "-",
      "Show in File Manager",
      "Copy Family Name",
      "Copy PostScript Name",
      "Show Info",
    ]);
  });

  it("counts several families and leaves the single-family entries out", () => {
    const fams = groupFamilies(["A", "B", "C", "D", "E"].map((f) => face({ family: f, is_active: f !== "C" })));
    expect(labels(familyMenu({ families: fams, collections: [] }, noop))).toEqual([
      "Activate 5 Families",
      "-",
      { "Add to Collection": ["New Collection with Selection"] },
      "-",
      "Show Info",
    ]);
  });

  it("disables the first entry of a protected family and has no PostScript entry without a name", () => {
    const [fam] = families([face({ family: "Sys", is_system_protected: true, postscript_name: null })]);
    const entries = familyMenu({ families: [fam], collections: [] }, noop);
    expect((entries[0] as MenuItemEntry).enabled).toBe(false);
    expect(labels(entries)).not.toContain("Copy PostScript Name");
  });

  it("sends every face of the families to the chosen collection", () => {
    const fams = groupFamilies([face({ family: "A" }), face({ family: "A", style: "Bold" }), face({ family: "B" })]);
    let got: string[] = [];
    const entries = familyMenu({ families: fams, collections: [coll] }, { ...noop, addToCollection: (_c, ids) => (got = ids) });
    ((entries[2] as MenuItemEntry).items![0] as MenuItemEntry).action!();
    expect(got).toEqual(fams.flatMap((f) => f.fonts.map((x) => x.id)));
  });

  it("disables a collection's activation entries when it holds no family", () =>
    expect(collectionMenu([], { rename: () => {}, setActive: () => {}, remove: () => {} }).map((e) => (e === "separator" ? "-" : [e.label, e.enabled ?? true]))).toEqual([
      ["Rename", true],
      "-",
      ["Activate All Fonts", false],
      ["Deactivate All Fonts", false],
      "-",
      ["Delete Collection…", true],
    ]));

  it.each<[Partial<GoogleFontEntry>, boolean, string, boolean]>([
    [{ is_installed: true, installed_elsewhere: true }, false, "Turn Off “Lora”", true],
    [{ is_installed: true, installed_elsewhere: false }, false, "Remove “Lora”", true],
    [{ is_installed: false }, false, "Install “Lora”", true],
    [{ is_installed: false }, true, "Install “Lora”", false],
  ])("catalogue entry %o (installing %s) starts with %s", (over, installing, label, enabled) => {
    const first = catalogMenu({ family: "Lora", ...over } as GoogleFontEntry, installing, {
      remove: () => {},
      install: () => {},
      openSpecimen: () => {},
      copyText: () => {},
      showInfo: () => {},
    })[0] as MenuItemEntry;
    expect([first.label, first.enabled ?? true]).toEqual([label, enabled]);
  });

  it("marks the filters and clears them all but the catalogue's sort", () => {
    let next: unknown;
    const lib = libraryFilterMenu({ statusFilter: "inactive", variableOnly: true, monoOnly: false }, (n) => (next = n), true);
    expect(lib.map((e) => (e === "separator" ? "-" : e.checked))).toEqual([false, false, true, "-", true, false, "-", undefined]);
    (lib[7] as MenuItemEntry).action!();
    expect(next).toEqual({ statusFilter: "all", variableOnly: false, monoOnly: false });
    expect((libraryFilterMenu({ statusFilter: "all", variableOnly: false, monoOnly: false }, () => {}, false)[7] as MenuItemEntry).enabled).toBe(false);
    const cat = catalogFilterMenu({ category: "Serif", subset: "greek", sort: "name", variableOnly: false }, (n) => (next = n), true);
    expect((cat[2] as MenuItemEntry).checked).toBe(true);
    (cat[cat.length - 1] as MenuItemEntry).action!();
    expect(next).toEqual({ category: "", subset: "", sort: "name", variableOnly: false });
  });
});

describe("style rows from more than one place", () => {
  const fam = (fonts: Font[]) => groupFamilies(fonts)[0]!;
  const places = (fonts: Font[]) => {
    const m = stylePlaces(fam(fonts), sourceLabel);
    return fonts.map((f) => m.get(f.id)?.label ?? null);
  };

  it("a system and a user copy: every row names its source", () => {
    const fonts = [
      face({ family: "DejaVu Sans", style: "Book", path: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", source: "system" }),
      face({ family: "DejaVu Sans", style: "Bold", weight: 700, path: "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", source: "system" }),
      face({ family: "DejaVu Sans", style: "Book", path: "/home/u/.local/share/fonts/DejaVuSans.ttf", source: "local" }),
    ];
    expect(places(fonts)).toEqual(["System", "System", "User"]);
  });

  it("alike rows of one source: as much of the folder as tells them apart, else the file", () => {
    const urw = [
      face({ family: "C059", style: "Roman", path: "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", source: "system" }),
      face({ family: "C059", style: "Roman", path: "/usr/share/fonts/type1/urw-base35/C059-Roman.t1", source: "system" }),
      face({ family: "C059", style: "Bold", weight: 700, path: "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", source: "system" }),
    ];
    expect(places(urw)).toEqual(["opentype/urw-base35", "type1/urw-base35", null]);
    const oneFolder = [
      face({ family: "Nimbus", style: "Regular", path: "/f/NimbusSans-Regular.otf" }),
      face({ family: "Nimbus", style: "Regular", path: "/f/NimbusSans-Regular.pfb" }),
    ];
    expect(places(oneFolder)).toEqual(["NimbusSans-Regular.otf", "NimbusSans-Regular.pfb"]);
  });

  it("a family from one place with distinct rows shows no places", () => {
    const fonts = [
      face({ family: "Inter", style: "Regular", path: "/a/Inter-Regular.ttf" }),
      face({ family: "Inter", style: "Bold", weight: 700, path: "/b/Inter-Bold.ttf" }),
    ];
    expect(stylePlaces(fam(fonts), sourceLabel).size).toBe(0);
  });
});

describe("inspector preview field", () => {
  const thai = { scripts: ["thai"], sample_text: "กข" };
  const nko = { scripts: [], sample_text: "ߊߋ" };
  it.each([
    ["a mapped text is shown as it is", { scripts: ["latin"], sample_text: "Aa" }, "Hello", false, "Hello"],
    ["a Thai face shows its sentence for a Latin text", thai, "Hello", false, "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า"],
    ["an NKo face shows its own letters", nko, "Hello", false, "ߊߋ"],
    ["while typing the field shows what is typed", nko, "Hello", true, "Hello"],
    ["an empty text stays empty (the placeholder shows)", nko, "", false, ""],
  ])("%s", (_name, f, text, typing, expected) => {
    expect(inspectorPreviewValue(f, text, typing, sampleTextFor)).toBe(expected);
  });
});
