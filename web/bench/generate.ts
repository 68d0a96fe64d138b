// Generated libraries for the benchmark and the screenshots: any number of
// families whose faces are the machine's DejaVu files under made-up family
// names, so every preview draws a real face (active faces by PostScript name,
// inactive ones from the file's bytes).
import type { Font, LibrarySnapshot } from "../src/model/types";

export const dejavuFaces = [
  { file: "DejaVuSans.ttf", ps: "DejaVuSans", style: "Regular", weight: 400, width: 5, italic: false, mono: false },
  { file: "DejaVuSans-Bold.ttf", ps: "DejaVuSans-Bold", style: "Bold", weight: 700, width: 5, italic: false, mono: false },
  { file: "DejaVuSans-Oblique.ttf", ps: "DejaVuSans-Oblique", style: "Oblique", weight: 400, width: 5, italic: true, mono: false },
  { file: "DejaVuSans-ExtraLight.ttf", ps: "DejaVuSans-ExtraLight", style: "ExtraLight", weight: 200, width: 5, italic: false, mono: false },
  { file: "DejaVuSerif.ttf", ps: "DejaVuSerif", style: "Regular", weight: 400, width: 5, italic: false, mono: false },
  { file: "DejaVuSerif-Bold.ttf", ps: "DejaVuSerif-Bold", style: "Bold", weight: 700, width: 5, italic: false, mono: false },
  { file: "DejaVuSerif-Italic.ttf", ps: "DejaVuSerif-Italic", style: "Italic", weight: 400, width: 5, italic: true, mono: false },
  { file: "DejaVuSansMono.ttf", ps: "DejaVuSansMono", style: "Regular", weight: 400, width: 5, italic: false, mono: true },
  { file: "DejaVuSansMono-Bold.ttf", ps: "DejaVuSansMono-Bold", style: "Bold", weight: 700, width: 5, italic: false, mono: true },
  { file: "DejaVuSansCondensed.ttf", ps: "DejaVuSansCondensed", style: "Condensed", weight: 400, width: 4, italic: false, mono: false },
  { file: "DejaVuSerifCondensed-Bold.ttf", ps: "DejaVuSerifCondensed-Bold", style: "Condensed Bold", weight: 700, width: 4, italic: false, mono: false },
] as const;

export const dejavuFolder = "/usr/share/fonts/truetype/dejavu";

const words = [
  "Aster", "Basalt", "Cinder", "Dune", "Ember", "Fjord", "Garnet", "Harbor", "Iris", "Juniper", "Kestrel", "Lumen",
  "Meridian", "Nimbus", "Onyx", "Prairie", "Quartz", "Rune", "Sable", "Tundra", "Umber", "Vesper", "Willow", "Yarrow",
];
const kinds = ["Sans", "Serif", "Grotesk", "Display", "Text", "Mono", "Slab", "Round"];

function uuid(n: number): string {
  const hex = n.toString(16).padStart(12, "0");
  return `6b1f0c2e-0000-5000-8000-${hex}`;
}

/** A deterministic library of `families` families with one to four faces each. */
export function generateSnapshot(families: number, options: { inactiveEvery?: number } = {}): LibrarySnapshot {
  const fonts: Font[] = [];
  let id = 1;
  for (let i = 0; i < families; i++) {
    const name = `${words[i % words.length]} ${kinds[Math.floor(i / words.length) % kinds.length]}${i >= words.length * kinds.length ? ` ${Math.floor(i / (words.length * kinds.length)) + 1}` : ""}`;
    const faceCount = 1 + (i % 4);
    const base = (i * 3) % dejavuFaces.length;
    const inactive = options.inactiveEvery ? i % options.inactiveEvery === options.inactiveEvery - 1 : false;
    for (let f = 0; f < faceCount; f++) {
      const d = dejavuFaces[(base + f) % dejavuFaces.length]!;
      fonts.push({
        id: uuid(id++),
        path: `${dejavuFolder}/${d.file}`,
        face_index: 0,
        family: name,
        style: d.style,
        full_name: `${name} ${d.style}`,
        postscript_name: d.ps,
        version: "Version 2.37",
        designer: i % 5 === 0 ? "Studio Lumen" : null,
        weight: d.weight,
        width: d.width,
        is_italic: d.italic,
        is_monospaced: d.mono,
        glyph_count: 3000 + (i % 2000),
        is_variable: false,
        axes: [],
        scripts: ["latin", "greek", "cyrillic"],
        sample_text: "Aa",
        is_active: !inactive && !(i % 7 === 3 && f === faceCount - 1 && faceCount > 1),
        is_system_protected: i % 29 === 13,
        license: i % 3 === 0 ? "Bitstream Vera Fonts Copyright.\n\nPermission is hereby granted, free of charge, to any person obtaining a copy of the fonts." : null,
        source: i % 29 === 13 ? "system" : i % 6 === 1 ? "google_fonts" : "local",
        file_size: 700_000 + (i % 100) * 1000,
      });
    }
  }
  fonts.sort((a, b) => (a.family < b.family ? -1 : a.family > b.family ? 1 : 0));
  const inactive = fonts.filter((f) => !f.is_active).length;
  return {
    fonts,
    collections: [
      { id: "c0000000-0000-4000-8000-000000000001", name: "Brand Refresh", font_ids: fonts.slice(0, 9).map((f) => f.id), is_project: false },
      { id: "c0000000-0000-4000-8000-000000000002", name: "Editorial", font_ids: fonts.slice(20, 26).map((f) => f.id), is_project: false },
    ],
    smart_collections: [
      { id: "d0000000-0000-4000-8000-000000000001", name: "Bold Faces", match_all: true, rules: [{ field: "style", op: "contains", value: "Bold" }] },
    ],
    watched_folders: [],
    summary: {
      total_fonts: fonts.length,
      total_families: families,
      active_fonts: fonts.length - inactive,
      inactive_fonts: inactive,
      variable_fonts: 0,
      estimated_memory_saved_mb: inactive * 0.45,
    },
  };
}
