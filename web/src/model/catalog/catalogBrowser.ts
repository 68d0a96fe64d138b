// The catalogue browser's and inspector's values as plain data: filter-bar
// choices, the count, the sizes of tiles and samples, the incremental
// rendering steps, the install button's state, the styles list and the
// inspector's facts. The visible list itself (filters, search, order) and the
// language counts are the main window's (model/main/sections.ts).
import type { GoogleFilters } from "../main/sections";
import { catalogSampleText } from "../main/catalogRequests";
import { weightName } from "../main/inspectorModel";
import { styleCountLabel } from "../formatters";
import type { GoogleFontEntry } from "../types";

export { catalogCategories } from "../main/menus";

export const sortChoices: ReadonlyArray<{ value: string; label: string }> = [
  { value: "popular", label: "Most popular" },
  { value: "trending", label: "Trending" },
  { value: "newest", label: "Newest" },
  { value: "name", label: "Name" },
];

/** "latin-ext" → "Latin Extended", "chinese-hongkong" → "Chinese Hongkong". */
export function subsetLabel(name: string): string {
  return name
    .split("-")
    .map((part) => (part === "ext" ? "Extended" : part.charAt(0).toUpperCase() + part.slice(1)))
    .join(" ");
}

/** The language choice: "Any language", then one choice per (subset, count), in their order. */
export function languageChoices(subsets: readonly (readonly [string, number])[]): Array<{ value: string; label: string }> {
  return [{ value: "", label: "Any language" }, ...subsets.map(([name, count]) => ({ value: name, label: `${subsetLabel(name)} (${count})` }))];
}

/** A click on the pill of a category (or "" for All): a second click on the current category empties it. */
export function categoryClicked(filters: GoogleFilters, category: string): GoogleFilters {
  const next = category !== "" && filters.category === category ? "" : category;
  return { ...filters, category: next };
}

/** "1,700 families" when every entry is shown, else "37 of 1,700". */
export function catalogCountText(visible: number, total: number, format: Intl.NumberFormat = new Intl.NumberFormat()): string {
  return visible === total ? `${format.format(total)} families` : `${format.format(visible)} of ${format.format(total)}`;
}

/** The tile's side in px, 88 to 200 (116 at the default size 25). */
export function tileSize(size: number): number {
  return Math.round(88 + (clampSize(size) / 100) * 112);
}

/** The samples view's font size in px, 20 to 96 (39 at the default size). */
export function samplesFontSize(size: number): number {
  return Math.round(20 + (clampSize(size) / 100) * 76);
}

function clampSize(size: number): number {
  return Number.isFinite(size) ? Math.min(100, Math.max(0, size)) : 25;
}

export type BrowserBody = "error" | "loading" | "empty" | "grid" | "strips" | "list";

export function browserBody(i: { error: string | null; loading: boolean; totalCount: number; visibleCount: number; viewMode: string }): BrowserBody {
  if (i.error && i.totalCount === 0) return "error";
  if (i.loading && i.totalCount === 0) return "loading";
  if (i.visibleCount === 0) return "empty";
  if (i.viewMode === "grid") return "grid";
  if (i.viewMode === "strips") return "strips";
  return "list";
}

/** The first line of a samples block after the family name. */
export function samplesMeta(entry: GoogleFontEntry): string {
  let text = `${entry.category} · ${styleCountLabel(entry.variants.length)}`;
  if (entry.axes.length > 0) text += " · Variable";
  if (entry.designers.length > 0) text += ` · ${entry.designers.join(", ")}`;
  return text;
}

/** The samples view's text: the preview text (or the name) for Latin families, their glyphs otherwise. */
export function samplesText(entry: GoogleFontEntry, previewText: string): string {
  const glyphs = catalogSampleText(entry);
  if (glyphs !== "Aa") return glyphs;
  return previewText !== "" ? previewText : entry.family;
}

export type InstallButtonState =
  | { kind: "installed"; text: string }
  | { kind: "button"; disabled: boolean; spinner: boolean; text: string; tooltip: string; ariaLabel: string };

export function installButtonState(entry: GoogleFontEntry, installing: boolean, compact: boolean): InstallButtonState {
  if (entry.is_installed) return { kind: "installed", text: compact ? "" : "Installed" };
  return {
    kind: "button",
    disabled: installing,
    spinner: installing,
    text: compact ? "" : installing ? "Installing…" : "Install",
    tooltip: entry.in_library ? "A font with this name is already in your library" : "Install",
    ariaLabel: `Install ${entry.family}`,
  };
}

// --- Inspector --------------------------------------------------------------

export interface VariantStyle {
  key: string;
  weight: number;
  italic: boolean;
  label: string;
}

/** One row per variant key, in the entry's order: "700i" is Bold Italic at 700; a key without a weight is 400. */
export function variantStyles(variants: readonly string[]): VariantStyle[] {
  return variants.map((key) => {
    const italic = key.endsWith("i");
    const digits = italic ? key.slice(0, -1) : key;
    const parsed = /^\d+$/.test(digits) ? Number(digits) : 0;
    const weight = parsed > 0 ? parsed : 400;
    return { key, weight, italic, label: weightName(weight) + (italic ? " Italic" : "") };
  });
}

export function inspectorMeta(entry: GoogleFontEntry): string {
  return `${entry.category} · ${styleCountLabel(entry.variants.length)}${entry.axes.length > 0 ? " · Variable" : ""}`;
}

export function inspectorNote(entry: GoogleFontEntry): string | null {
  if (entry.installed_elsewhere) return "Installed by your other Lumvex app. Remove it there to delete its files.";
  if (entry.in_library && !entry.is_installed) return "A family with this name is already in your library.";
  return null;
}

export function catalogInfoRows(entry: GoogleFontEntry): Array<{ label: string; value: string }> {
  const rows = [
    { label: "Designers", value: entry.designers.join(", ") },
    { label: "Languages", value: entry.subsets.join(", ") },
    { label: "Added", value: entry.date_added ?? "" },
    { label: "Updated", value: entry.last_modified ?? "" },
    { label: "Popularity", value: entry.popularity ? `#${entry.popularity}` : "" },
    { label: "License", value: "Open source (OFL / Apache)" },
  ];
  return rows.filter((row) => row.value !== "");
}

/** The remove button's caption: a family installed by the other edition is only turned off here. */
export function uninstallLabel(entry: GoogleFontEntry): string {
  return entry.installed_elsewhere ? "Turn Off" : "Remove";
}
