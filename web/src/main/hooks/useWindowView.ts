// What the main window derives from its preferences and state: the section
// shown, its families after the filters and the search, the selection's
// families, the catalogue's visible entries and the title.
import { useMemo } from "react";
import { groupFamilies } from "../../model/families";
import { googleFiltersOf } from "../../model/main/preferences";
import {
  googleInstalledCount,
  sectionFonts,
  sectionKey,
  sectionTitle,
  selectedFamilies as selectedOf,
  shownSection,
  subsetCounts,
  visibleCatalog,
  filterFamilies,
  type LibraryFilters,
} from "../../model/main/sections";
import type { EditionExtension } from "../edition";
import type { MainPreferences } from "./useMainPreferences";
import type { WindowState } from "./useWindowState";

export function useWindowView(prefs: MainPreferences, state: WindowState, edition: EditionExtension) {
  const { snapshot, sel, catalogEntries, catalogSelection } = state;
  const section = useMemo(() => shownSection(prefs.storedSection), [prefs.storedSection]);
  const key = sectionKey(section);
  const inCatalog = section.kind === "google";
  // The search filters in the render the key makes. Deferring it to a second
  // render would first paint the field alone, and that frame (a whole-window
  // paint where WebKit draws without compositing) costs more than the
  // filtering and the windowed views' redraw together.
  const { query } = state;
  const { statusFilter, variableOnly, monoOnly, showSystemFonts } = prefs;
  const filters: LibraryFilters = useMemo(
    () => ({ statusFilter, variableOnly, monoOnly }),
    [statusFilter, variableOnly, monoOnly],
  );
  const googleFilters = useMemo(() => googleFiltersOf(prefs.storedGoogleFilters), [prefs.storedGoogleFilters]);
  const allFamilies = useMemo(() => groupFamilies(snapshot.fonts), [snapshot.fonts]);
  const familiesByKey = useMemo(() => new Map(allFamilies.map((g) => [g.key, g])), [allFamilies]);
  const sectionFontList = useMemo(
    () => sectionFonts(snapshot, section, showSystemFonts !== false),
    // The section's faces follow the faces, collections, smart collections, section and the system-fonts switch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [snapshot.fonts, snapshot.collections, snapshot.smart_collections, key, showSystemFonts],
  );
  // All Fonts lists the snapshot's own faces: their families are grouped once.
  const sectionGroups = useMemo(
    () => (sectionFontList === snapshot.fonts ? allFamilies : groupFamilies(sectionFontList)),
    [sectionFontList, snapshot.fonts, allFamilies],
  );
  const visibleFamilies = useMemo(() => filterFamilies(sectionGroups, filters, query), [sectionGroups, filters, query]);
  const selectedFamilies = useMemo(() => selectedOf(visibleFamilies, sel.selection), [visibleFamilies, sel.selection]);
  const inspectedFamily = sel.focused !== null ? familiesByKey.get(sel.focused) : undefined;
  const currentCollection = section.kind === "collection" ? snapshot.collections.find((c) => c.id === section.id) : undefined;
  const editionItems = edition.sidebarItems ?? [];
  const editionItem = section.kind === "ext" ? editionItems.find((i) => i.id === section.id) : undefined;
  const shownCatalog = useMemo(() => visibleCatalog(catalogEntries, googleFilters, query), [catalogEntries, googleFilters, query]);
  const subsets = useMemo(() => subsetCounts(catalogEntries), [catalogEntries]);
  const inspectedEntry = catalogSelection !== null ? catalogEntries.find((e) => e.family === catalogSelection) : undefined;
  const installedCount = useMemo(() => googleInstalledCount(snapshot.fonts), [snapshot.fonts]);
  const { title, subtitle } = sectionTitle({
    section,
    snapshot,
    visibleCount: visibleFamilies.length,
    catalogLoading: state.catalogLoading,
    catalogEntryCount: catalogEntries.length,
    visibleCatalogCount: shownCatalog.length,
    catalogStale: state.catalogStale,
    editionItem,
  });
  return {
    section,
    key,
    inCatalog,
    filters,
    googleFilters,
    familiesByKey,
    visibleFamilies,
    selectedFamilies,
    inspectedFamily,
    currentCollection,
    editionItems,
    editionItem,
    shownCatalog,
    subsets,
    inspectedEntry,
    installedCount,
    title,
    subtitle,
  };
}

export type WindowView = ReturnType<typeof useWindowView>;
