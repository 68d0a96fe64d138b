// Small face records for the main window's tables.
import type { FamilyGroup, Font, LibrarySnapshot } from "../deps";
import { groupFamilies } from "../deps";

let counter = 0;

export function face(over: Partial<Font> & { family: string }): Font {
  counter++;
  const id = over.id ?? `00000000-0000-5000-8000-${String(counter).padStart(12, "0")}`;
  return {
    id,
    path: `/fonts/${over.family.replace(/\s+/g, "")}-${counter}.ttf`,
    face_index: 0,
    style: "Regular",
    full_name: `${over.family} ${over.style ?? "Regular"}`,
    postscript_name: `${over.family.replace(/\s+/g, "")}-${over.style ?? "Regular"}`,
    version: "Version 1.000",
    designer: null,
    weight: 400,
    width: 5,
    is_italic: false,
    is_monospaced: false,
    glyph_count: 200,
    is_variable: false,
    axes: [],
    scripts: ["latin"],
    sample_text: "Aa",
    is_active: true,
    is_system_protected: false,
    license: null,
    source: "local",
    file_size: 1000,
    ...over,
  } as Font;
}

export function snapshotOf(fonts: Font[], over: Partial<LibrarySnapshot> = {}): LibrarySnapshot {
  const inactive = fonts.filter((f) => !f.is_active).length;
  return {
    fonts,
    collections: [],
    smart_collections: [],
    watched_folders: [],
    summary: {
      total_fonts: fonts.length,
      total_families: new Set(fonts.map((f) => f.family.toLowerCase())).size,
      active_fonts: fonts.length - inactive,
      inactive_fonts: inactive,
      variable_fonts: fonts.filter((f) => f.is_variable).length,
      estimated_memory_saved_mb: inactive * 0.45,
    },
    ...over,
  };
}

/** Groups faces that form at least one family, typed so a test can take the first. */
export function families(fonts: Font[]): [FamilyGroup, ...FamilyGroup[]] {
  const groups = groupFamilies(fonts);
  if (groups.length === 0) throw new Error("no family");
  return groups as [FamilyGroup, ...FamilyGroup[]];
}
