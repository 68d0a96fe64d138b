// What the inspectors show, as plain values: the info rows of a face, the
// slider model of an axis, weight names and the stepped face of a tile.
import type { Axis, FamilyGroup, Font } from "./deps";

const grouping = new Intl.NumberFormat();

export const weightNames: Readonly<Record<number, string>> = {
  100: "Thin",
  200: "ExtraLight",
  300: "Light",
  400: "Regular",
  500: "Medium",
  600: "SemiBold",
  700: "Bold",
  800: "ExtraBold",
  900: "Black",
};

export function weightName(weight: number): string {
  return weightNames[weight] ?? String(weight);
}

/** "Version 2.001" is shown as 2.001; the bare word gives nothing. */
export function versionText(version: string | null | undefined): string | undefined {
  if (!version) return undefined;
  const text = version.replace(/^version\s*/i, "");
  return text === "" ? undefined : text;
}

export interface AxisSliderModel {
  tag: string;
  name: string;
  min: number;
  max: number;
  value: number;
  step: number;
  /** The filled share of the track, "NN%". */
  fill: string;
  /** The value shown beside the name, one decimal place. */
  label: string;
}

export function axisSlider(axis: Axis, values: ReadonlyMap<string, number>): AxisSliderModel {
  const value = values.get(axis.tag) ?? axis.default_value;
  const span = axis.max_value - axis.min_value;
  const range = span === 0 ? 1 : span;
  return {
    tag: axis.tag,
    name: axis.name,
    min: axis.min_value,
    max: axis.max_value,
    value,
    step: range > 20 ? 1 : 0.1,
    fill: `${((value - axis.min_value) / range) * 100}%`,
    label: (Math.round(value * 10) / 10).toFixed(1),
  };
}

/** The face a tile or inspector shows: kept by id, falling back to the representative. */
export function shownFace(family: FamilyGroup, faceId: string | null | undefined): Font {
  if (faceId) {
    const face = family.fonts.find((f) => f.id === faceId);
    if (face) return face;
  }
  return family.rep;
}

/** The face one step back or forward of the shown one, wrapping around. */
export function stepFace(family: FamilyGroup, faceId: string | null | undefined, step: number): Font {
  const fonts = family.fonts;
  const current = fonts.indexOf(shownFace(family, faceId));
  const n = fonts.length;
  return fonts[(((current + step) % n) + n) % n]!;
}

export function tileSize(size: number): number {
  return Math.floor(88 + (size / 100) * 112 + 0.5);
}

export function sampleFontSize(size: number): number {
  return Math.floor(20 + (size / 100) * 76 + 0.5);
}

/** Clamps a stored preview size to 0–100, reading anything else as the default. */
export function previewSize(stored: unknown): number {
  return typeof stored === "number" && Number.isFinite(stored) ? Math.min(100, Math.max(0, stored)) : 25;
}

export interface InfoRowValue {
  label: string;
  value: string;
}

export interface InfoRowsInputs {
  formatKind: (face: Font) => string;
  scriptLabels: ReadonlyMap<string, string>;
  fileSizeLabel: (bytes: number) => string;
}

/** The "Info" rows of a face, Location excepted (always drawn); rows without a value are left out. */
export function infoRows(face: Font, collectionNames: readonly string[], f: InfoRowsInputs): InfoRowValue[] {
  const rows: [string, string | null | undefined][] = [
    ["Style", face.style],
    ["Full name", face.full_name],
    ["PostScript", face.postscript_name],
    ["Kind", f.formatKind(face)],
    ["Version", versionText(face.version)],
    ["Designer", face.designer],
    ["Glyphs", face.glyph_count ? grouping.format(face.glyph_count) : undefined],
    ["Fixed width", face.is_monospaced ? "Yes" : undefined],
    ["Languages", face.scripts.length ? face.scripts.map((s) => f.scriptLabels.get(s) ?? s).join(", ") : undefined],
    ["Collections", collectionNames.length ? collectionNames.join(", ") : undefined],
    ["Size", face.file_size ? f.fileSizeLabel(face.file_size) : undefined],
  ];
  return rows.filter((r): r is [string, string] => !!r[1]).map(([label, value]) => ({ label, value }));
}

export function familyStatusText(family: FamilyGroup): string {
  if (family.status === "partial") return `${family.activeCount}/${family.fonts.length}`;
  return family.status === "active" ? "Active" : "Inactive";
}

export function switchValue(family: FamilyGroup): boolean | "mixed" {
  return family.status === "partial" ? "mixed" : family.status === "active";
}

/** Why a protected family has no working switch: the words of its lock and switch. */
export const protectedFamilyNote = "One of the desktop’s own fonts: Lumvex never deactivates it";

function folderOf(path: string): string {
  const cut = path.lastIndexOf("/");
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? "/" : "";
}

/** The last `n` components of a folder path ("truetype/dejavu"); the whole path when it has no more. */
function folderTail(folder: string, n: number): string {
  const parts = folder.split("/").filter((p) => p !== "");
  return parts.length <= n ? folder : parts.slice(-n).join("/");
}

export interface StylePlace {
  /** What the row shows beside its style: the source, or the folder's last components. */
  label: string;
  /** The face's whole folder. */
  folder: string;
}

/**
 * Which place each style row of a family comes from, for families whose
 * faces come from more than one place (a system copy and a user copy of the
 * same family, say) or whose rows would otherwise read alike: every row
 * shows its source when the faces have several; rows that still read alike
 * (same style, weight and source) show as much of their folder as tells them
 * apart, or their file's name when they share a folder. Empty for a family whose rows need no telling apart.
 */
export function stylePlaces(family: Pick<FamilyGroup, "fonts">, sourceLabel: (source: string) => string): Map<string, StylePlace> {
  const out = new Map<string, StylePlace>();
  const fonts = family.fonts;
  const severalSources = new Set(fonts.map((f) => f.source)).size > 1;
  const rowKey = (f: Font) => `${f.style}\u0000${f.weight}\u0000${severalSources ? f.source : ""}`;
  const alike = new Map<string, Font[]>();
  for (const f of fonts) {
    const k = rowKey(f);
    const group = alike.get(k);
    if (group) group.push(f);
    else alike.set(k, [f]);
  }
  for (const group of alike.values()) {
    const folders = group.map((f) => folderOf(f.path));
    const distinct = new Set(folders).size;
    const alikeRows = group.length > 1;
    if (!severalSources && !alikeRows) continue;
    let n = 1;
    if (alikeRows && distinct > 1) {
      const deepest = Math.max(...folders.map((d) => d.split("/").length));
      while (n < deepest && new Set(folders.map((d) => folderTail(d, n))).size < distinct) n++;
    }
    group.forEach((f, i) => {
      const folder = folders[i]!;
      // Alike rows in one folder differ by their file (a Type 1 and an OpenType copy).
      const label = !alikeRows ? sourceLabel(f.source) : distinct > 1 ? folderTail(folder, n) : f.path.slice(f.path.lastIndexOf("/") + 1);
      out.set(f.id, { label, folder });
    });
  }
  return out;
}

/**
 * The inspector's preview field: the preference text when the face maps one
 * of its letters; otherwise the face's own sample (`sampleTextFor`). While
 * the user types into the field it shows the preference text as typed.
 */
export function inspectorPreviewValue(
  face: Pick<Font, "scripts" | "sample_text">,
  previewText: string,
  typing: boolean,
  sampleTextFor: (face: Pick<Font, "scripts" | "sample_text">, text: string) => string,
): string {
  if (typing || previewText === "") return previewText;
  return sampleTextFor(face, previewText);
}
