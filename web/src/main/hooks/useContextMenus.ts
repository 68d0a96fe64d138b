// The main window's context menus: a family (or the selection), a
// collection, a smart collection, a watched folder, a catalogue entry, and
// the filter menu of the section shown. The menus' items are built in
// model/main/menus; these hooks give them their actions.
import { useCallback } from "react";
import { groupFamilies } from "../../model/families";
import type { Collection, GoogleFontEntry, SmartCollection } from "../../model/types";
import {
  catalogFilterMenu,
  catalogMenu,
  collectionMenu,
  familyMenu,
  folderMenu,
  libraryFilterMenu,
  smartCollectionMenu,
  type MenuPoint,
} from "../../model/main/menus";
import { catalogFiltersActive, filtersActive as libraryFiltersActive } from "../../model/main/sections";
import { familiesAt as familiesAtOf } from "../../model/main/selection";
import { collectionMembers, selectOnly } from "../../model/main/windowState";
import type { WatchedFolderOperations } from "../edition";
import { copyText, reveal, showContextMenu } from "../shellServices";
import type { Live } from "./live";
import type { CatalogOperations } from "./useCatalogOperations";
import type { LibraryOperations } from "./useLibraryOperations";
import type { MainPreferences } from "./useMainPreferences";
import type { WindowState } from "./useWindowState";

/** The menu of the family under the pointer, or of the selection when it is one of them. */
export function useFamilyMenu(live: Live, state: WindowState, library: LibraryOperations) {
  const { setSel } = state;
  const { setFamiliesActive, addToCollection, newCollection, removeFromCollection, showInspector } = library;
  return useCallback(
    (k: string, at?: MenuPoint) => {
      const l = live.current;
      const families = familiesAtOf(k, l.sel.selection, l.selectedFamilies, l.familiesByKey);
      if (!l.sel.selection.has(k)) setSel(selectOnly(k));
      void showContextMenu(
        familyMenu(
          { families, collections: l.snapshot.collections, currentCollection: l.currentCollection },
          {
            setActive: (f, target) => void setFamiliesActive(f, target),
            addToCollection: (c, ids) => void addToCollection(c.id, ids),
            newCollection: (ids) => void newCollection(ids),
            removeFromCollection: (c, f) => void removeFromCollection(c, f),
            reveal,
            copyText: (text) => void copyText(text),
            showInfo: showInspector,
          },
        ),
        at,
      );
    },
    [setFamiliesActive, addToCollection, newCollection, removeFromCollection, showInspector],
  );
}

/** The sidebar's, the catalogue's and the filter button's menus. */
export function useContextMenus(
  live: Live,
  state: WindowState,
  prefs: MainPreferences,
  library: LibraryOperations,
  catalog: CatalogOperations,
  watched: WatchedFolderOperations | undefined,
) {
  const { setRenamingId, setSmartDraft, setCatalogSelection } = state;
  const { setGoogleFilters, setStatusFilter, setVariableOnly, setMonoOnly } = prefs;
  const { setFamiliesActive, confirmDeleteCollection, confirmDeleteSmartCollection, rescanFonts, stopWatching, showInspector } = library;
  const { removeCatalogFamily, installCatalogFamily, openSpecimen } = catalog;

  const showCollectionMenu = useCallback(
    (collection: Collection) => {
      const families = groupFamilies(collectionMembers(live.current.snapshot.fonts, collection));
      void showContextMenu(
        collectionMenu(families, {
          rename: () => setRenamingId(collection.id),
          setActive: (f, target) => void setFamiliesActive(f, target),
          remove: () => void confirmDeleteCollection(collection),
        }),
      );
    },
    [setFamiliesActive, confirmDeleteCollection],
  );

  const showSmartCollectionMenu = useCallback(
    (smart: SmartCollection) =>
      void showContextMenu(
        smartCollectionMenu(
          smart,
          () => setSmartDraft(smart),
          () => void confirmDeleteSmartCollection(smart),
        ),
      ),
    [confirmDeleteSmartCollection],
  );

  const showFolderMenu = useCallback(
    (path: string) => {
      if (!watched) return;
      void showContextMenu(
        folderMenu(
          () => reveal(path),
          () => void rescanFonts(),
          () => void stopWatching(path),
        ),
      );
    },
    [watched, rescanFonts, stopWatching],
  );

  const showCatalogMenu = useCallback(
    (entry: GoogleFontEntry, at?: MenuPoint) => {
      setCatalogSelection(entry.family);
      void showContextMenu(
        catalogMenu(entry, live.current.installingFamilies.has(entry.family), {
          remove: () => void removeCatalogFamily(entry.family),
          install: () => void installCatalogFamily(entry.family),
          openSpecimen: () => void openSpecimen(entry.family),
          copyText: (text) => void copyText(text),
          showInfo: showInspector,
        }),
        at,
      );
    },
    [removeCatalogFamily, installCatalogFamily, openSpecimen, showInspector],
  );

  const showFilterMenu = useCallback(() => {
    const l = live.current;
    if (l.inCatalog)
      void showContextMenu(catalogFilterMenu(l.googleFilters, setGoogleFilters, catalogFiltersActive(l.googleFilters)));
    else
      void showContextMenu(
        libraryFilterMenu(
          l.filters,
          (next) => {
            if (next.statusFilter !== undefined) setStatusFilter(next.statusFilter);
            if (next.variableOnly !== undefined) setVariableOnly(next.variableOnly);
            if (next.monoOnly !== undefined) setMonoOnly(next.monoOnly);
          },
          libraryFiltersActive(l.filters),
        ),
      );
  }, [setGoogleFilters, setStatusFilter, setVariableOnly, setMonoOnly]);

  return { showCollectionMenu, showSmartCollectionMenu, showFolderMenu, showCatalogMenu, showFilterMenu };
}
