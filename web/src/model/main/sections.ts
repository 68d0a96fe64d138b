// What the main window shows: the section record, its key, the faces of each
// section and the families the library views list. Pure functions over the
// snapshot, so the window can memoise each on exactly its inputs.
import type { Font, FamilyGroup, GoogleFontEntry, LibrarySnapshot } from "./deps";
import { groupFamilies, matchesSmartCollection } from "./deps";

export type SectionKind =
  | "all"
  | "mine"
  | "google"
  | "google-installed"
  | "collection"
  | "smart"
  | "smart-custom"
  | "folder"
  | "ext";

export interface Section {
  kind: SectionKind;
  id?: string;
  path?: string;
}

export const validSectionKinds: ReadonlySet<string> = new Set<SectionKind>([
  "all",
  "mine",
  "google",
  "google-installed",
  "collection",
  "smart",
  "smart-custom",
  "folder",
  "ext",
]);

export const allSection: Section = { kind: "all" };

export function sectionKey(section: Section): string {
  switch (section.kind) {
    case "collection":
    case "smart":
    case "smart-custom":
    case "ext":
      return `${section.kind}:${section.id ?? ""}`;
    case "folder":
      return `folder:${section.path ?? ""}`;
    default:
      return section.kind;
  }
}

/** The section shown for a stored value: anything that is not a known kind shows All Fonts. */
export function shownSection(stored: unknown): Section {
  if (stored && typeof stored === "object") {
    const kind = (stored as { kind?: unknown }).kind;
    if (typeof kind === "string" && validSectionKinds.has(kind)) {
      const s = stored as { id?: unknown; path?: unknown };
      const section: Section = { kind: kind as SectionKind };
      if (typeof s.id === "string") section.id = s.id;
      if (typeof s.path === "string") section.path = s.path;
      return section;
    }
  }
  return allSection;
}

function trimTrailingSlashes(path: string): string {
  return path.replace(/\/+$/, "");
}

export function folderName(path: string): string {
  const trimmed = trimTrailingSlashes(path);
  const parts = trimmed.split("/");
  const last = parts[parts.length - 1] ?? "";
  return last === "" ? path : last;
}

export interface BuiltInSmartCollection {
  id: string;
  label: string;
  matches: (font: Font) => boolean;
}

export const builtInSmartCollections: readonly BuiltInSmartCollection[] = [
  { id: "active", label: "Active", matches: (f) => f.is_active },
  { id: "inactive", label: "Inactive", matches: (f) => !f.is_active },
  { id: "variable", label: "Variable Fonts", matches: (f) => f.is_variable },
  { id: "monospaced", label: "Fixed Width", matches: (f) => f.is_monospaced },
];

/** The faces of a section, in the snapshot's order. */
export function sectionFonts(snapshot: LibrarySnapshot, section: Section, showSystemFonts: boolean): Font[] {
  const fonts = snapshot.fonts;
  switch (section.kind) {
    case "all":
      return showSystemFonts ? fonts : fonts.filter((f) => f.source !== "system");
    case "mine":
      return fonts.filter((f) => f.source !== "system");
    case "google":
      return fonts;
    case "google-installed":
      return fonts.filter((f) => f.source === "google_fonts");
    case "collection": {
      const collection = snapshot.collections.find((c) => c.id === section.id);
      if (!collection) return [];
      const members = new Set(collection.font_ids);
      return fonts.filter((f) => members.has(f.id));
    }
    case "smart": {
      const builtIn = builtInSmartCollections.find((b) => b.id === section.id);
      return builtIn ? fonts.filter(builtIn.matches) : fonts;
    }
    case "smart-custom": {
      const smart = snapshot.smart_collections.find((c) => c.id === section.id);
      return smart ? fonts.filter((f) => matchesSmartCollection(f, smart)) : [];
    }
    case "folder": {
      const prefix = trimTrailingSlashes(section.path ?? "") + "/";
      return fonts.filter((f) => f.path.startsWith(prefix));
    }
    case "ext":
      return [];
  }
}

export type StatusFilter = "all" | "active" | "inactive" | string;

export interface LibraryFilters {
  statusFilter: StatusFilter;
  variableOnly: boolean;
  monoOnly: boolean;
}

export function filtersActive(filters: LibraryFilters): boolean {
  return filters.statusFilter !== "all" || filters.variableOnly || filters.monoOnly;
}

/** Lower-cases independent of the locale, as every text comparison of the page does. */
function lower(text: string): string {
  return text.toLowerCase();
}

// The lower-cased names a search looks in, per family record, joined into one
// text by a separator: one `includes` per family instead of one per name. A
// query without the separator can only match inside one name; one that holds
// it is looked for name by name. A record is rebuilt whenever its faces
// change, so the cache never goes stale.
const separator = "\u0000";
const searchTexts = new WeakMap<FamilyGroup, string>();

function namesOf(group: FamilyGroup): string[] {
  const names = [lower(group.name)];
  for (const face of group.fonts) {
    names.push(lower(face.style));
    if (face.postscript_name) names.push(lower(face.postscript_name));
    if (face.designer) names.push(lower(face.designer));
  }
  return names;
}

export function familyMatchesQuery(group: FamilyGroup, q: string): boolean {
  if (q.includes(separator)) return namesOf(group).some((name) => name.includes(q));
  let text = searchTexts.get(group);
  if (text === undefined) {
    text = namesOf(group).join(separator);
    searchTexts.set(group, text);
  }
  return text.includes(q);
}

/** The families of a grouped section that pass the filters and the search. */
export function filterFamilies(groups: readonly FamilyGroup[], filters: LibraryFilters, query: string): FamilyGroup[] {
  const q = lower(query.trim());
  return groups.filter((g) => {
    if (filters.statusFilter === "active" && g.activeCount === 0) return false;
    if (filters.statusFilter === "inactive" && g.activeCount === g.fonts.length) return false;
    if (filters.variableOnly && !g.isVariable) return false;
    if (filters.monoOnly && !g.isMonospaced) return false;
    return q === "" || familyMatchesQuery(g, q);
  });
}

/** The families the library view lists: grouped, filtered, searched. */
export function visibleFamilies(fonts: readonly Font[], filters: LibraryFilters, query: string): FamilyGroup[] {
  return filterFamilies(groupFamilies(fonts as Font[]), filters, query);
}

export function familiesByKey(groups: readonly FamilyGroup[]): Map<string, FamilyGroup> {
  return new Map(groups.map((g) => [g.key, g]));
}

/** The listed families whose key is selected, in listed order. */
export function selectedFamilies(visible: readonly FamilyGroup[], selection: ReadonlySet<string>): FamilyGroup[] {
  if (selection.size === 0) return [];
  return visible.filter((g) => selection.has(g.key));
}

export function googleInstalledCount(fonts: readonly Font[]): number {
  const names = new Set<string>();
  for (const f of fonts) if (f.source === "google_fonts") names.add(f.family);
  return names.size;
}

/** Names of the collections, in order, holding at least one face of the family. */
export function collectionNames(snapshot: LibrarySnapshot, family: FamilyGroup): string[] {
  const ids = new Set(family.fonts.map((f) => f.id));
  return snapshot.collections.filter((c) => c.font_ids.some((id) => ids.has(id))).map((c) => c.name);
}

export interface EditionItemRef {
  id: string;
}

/**
 * Whether a section has lost its target and must fall back to All Fonts.
 * Built-in smart sections never fall back.
 */
export function sectionIsGone(
  section: Section,
  snapshot: LibrarySnapshot,
  editionItems: readonly EditionItemRef[],
  watchedFoldersOffered: boolean,
): boolean {
  switch (section.kind) {
    case "collection":
      return !snapshot.collections.some((c) => c.id === section.id);
    case "smart-custom":
      return !snapshot.smart_collections.some((c) => c.id === section.id);
    case "folder":
      return !watchedFoldersOffered || !snapshot.watched_folders.includes(section.path ?? "");
    case "ext":
      return !editionItems.some((i) => i.id === section.id);
    default:
      return false;
  }
}

// --- Catalogue lists ---------------------------------------------------------

export interface GoogleFilters {
  category: string;
  subset: string;
  sort: string;
  variableOnly: boolean;
}

export const defaultGoogleFilters: GoogleFilters = { category: "", subset: "", sort: "popular", variableOnly: false };

export function catalogFiltersActive(filters: GoogleFilters): boolean {
  return filters.category !== "" || filters.subset !== "" || filters.variableOnly;
}

export function subsetCounts(entries: readonly GoogleFontEntry[]): [string, number][] {
  const counts = new Map<string, number>();
  for (const e of entries) for (const s of e.subsets) counts.set(s, (counts.get(s) ?? 0) + 1);
  // Array.prototype.sort is stable, so equal counts keep first-met order.
  return [...counts.entries()].sort((a, b) => b[1] - a[1]);
}

const unranked = 1_000_000_000;
const collator = new Intl.Collator();
const rank = (n: number | undefined | null): number => (n ? n : unranked);

export function visibleCatalog(entries: readonly GoogleFontEntry[], filters: GoogleFilters, query: string): GoogleFontEntry[] {
  const q = lower(query.trim());
  const kept = entries.filter(
    (e) =>
      (filters.category === "" || filters.category === e.category) &&
      (filters.subset === "" || e.subsets.includes(filters.subset)) &&
      (!filters.variableOnly || e.axes.length > 0) &&
      (q === "" || lower(e.family).includes(q) || e.designers.some((d) => lower(d).includes(q))),
  );
  switch (filters.sort) {
    case "trending":
      return kept.sort((a, b) => rank(a.trending) - rank(b.trending));
    case "newest":
      return kept.sort((a, b) => collator.compare(b.date_added, a.date_added));
    case "name":
      return kept.sort((a, b) => collator.compare(a.family, b.family));
    default:
      return kept.sort((a, b) => rank(a.popularity) - rank(b.popularity));
  }
}

// --- Texts of the toolbar, the empty state and the sidebar footer ------------

const grouping = new Intl.NumberFormat();

export function countText(n: number): string {
  return `${grouping.format(n)} ${n === 1 ? "typeface" : "typefaces"}`;
}

export interface TitleInputs {
  section: Section;
  snapshot: LibrarySnapshot;
  visibleCount: number;
  catalogLoading: boolean;
  catalogEntryCount: number;
  visibleCatalogCount: number;
  /** The catalogue shown is older than a day: the service could not be reached. */
  catalogStale?: boolean;
  editionItem?: { label: string; subtitle?: string };
}

export function sectionTitle(i: TitleInputs): { title: string; subtitle: string } {
  const count = countText(i.visibleCount);
  const s = i.section;
  switch (s.kind) {
    case "all":
      return { title: "All Fonts", subtitle: count };
    case "mine":
      return { title: "My Fonts", subtitle: count };
    case "google":
      return {
        title: "Google Fonts",
        subtitle:
          i.catalogLoading && i.catalogEntryCount === 0
            ? "Loading catalog…"
            : `${grouping.format(i.visibleCatalogCount)} families` +
              (i.catalogStale === true && i.catalogEntryCount > 0 ? " · older than a day" : ""),
      };
    case "google-installed":
      return { title: "Installed from Google Fonts", subtitle: count };
    case "collection":
      return { title: i.snapshot.collections.find((c) => c.id === s.id)?.name ?? "Collection", subtitle: count };
    case "smart":
      return { title: builtInSmartCollections.find((b) => b.id === s.id)?.label ?? "Smart Collection", subtitle: count };
    case "smart-custom":
      return {
        title: i.snapshot.smart_collections.find((c) => c.id === s.id)?.name ?? "Smart Collection",
        subtitle: count,
      };
    case "folder":
      return { title: folderName(s.path ?? ""), subtitle: `${count} · ${s.path ?? ""}` };
    case "ext":
      return { title: i.editionItem?.label ?? "", subtitle: i.editionItem?.subtitle ?? "" };
  }
}

export interface EmptyStateInputs {
  loaded: boolean;
  scanning: boolean;
  fontCount: number;
  query: string;
  filtersActive: boolean;
  section: Section;
  inDesktopShell: boolean;
}

export const browserNote = "Fonts are scanned only when Lumvex runs as the desktop application.";

export function emptyStateMessage(i: EmptyStateInputs): string {
  if (!i.loaded || (i.scanning && i.fontCount === 0)) return "Indexing your fonts…";
  const q = i.query.trim();
  if (q !== "") return `No fonts match “${q}”.`;
  if (i.filtersActive) return "No fonts match the current filters.";
  switch (i.section.kind) {
    case "collection":
      return "This collection is empty. Drag fonts here, or right-click a font and choose Add to Collection.";
    case "folder":
      return "No fonts found in this folder.";
    case "google-installed":
      return "You haven’t installed any Google Fonts yet. Browse the catalog to add some.";
    case "smart-custom":
      return "No fonts match this smart collection’s conditions.";
    case "smart":
      return i.section.id === "inactive" ? "Every font is active." : "No fonts here yet.";
    default:
      return i.inDesktopShell ? "No fonts found." : browserNote;
  }
}

export function footerText(summary: LibrarySnapshot["summary"]): { text: string; title?: string } {
  if (summary.inactive_fonts > 0) {
    // Halves up, no grouping; the estimate is small enough that Math.round serves.
    const mb = Math.floor(summary.estimated_memory_saved_mb + 0.5);
    return {
      text: `${grouping.format(summary.inactive_fonts)} inactive · ~${mb} MB saved`,
      title: "Estimated memory not spent on inactive fonts",
    };
  }
  return { text: `${grouping.format(summary.total_fonts)} fonts, all active` };
}
