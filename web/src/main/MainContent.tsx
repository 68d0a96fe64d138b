// The main window's content area: an edition's view, the catalogue browser,
// the empty state, or the families in the view mode chosen.
import type { ReactNode } from "react";
import { inDesktopShell } from "../bridge";
import type { MainWindowPanes } from "../components/mountPoints";
import type { ToastFn } from "../components/Toast";
import type { FamilyGroup } from "../model/families";
import type { GoogleFontEntry } from "../model/types";
import { emptyStateMessage, filtersActive as libraryFiltersActive, type GoogleFilters, type Section } from "../model/main/sections";
import { EmptyState, FamilyGrid, FamilyList, FamilySamples, type LibraryViewCallbacks } from "./LibraryViews";
import type { CatalogOperations } from "./hooks/useCatalogOperations";
import type { MainPreferences } from "./hooks/useMainPreferences";
import type { WindowState } from "./hooks/useWindowState";
import type { WindowView } from "./hooks/useWindowView";

export interface MainContentProps {
  panes: MainWindowPanes;
  prefs: MainPreferences;
  state: WindowState;
  view: WindowView;
  catalog: CatalogOperations;
  toast: ToastFn;
  previewSize: number;
  previewText: string;
  itemCallbacks: LibraryViewCallbacks;
  onToggle: (family: FamilyGroup) => void;
  onCatalogMenu: (entry: GoogleFontEntry) => void;
  goToSection: (next: Section) => void;
}

export function MainContent(p: MainContentProps): ReactNode {
  const { state, view, prefs, catalog } = p;
  const { snapshot, setSnapshot } = state;
  const { section, editionItem, inCatalog, visibleFamilies } = view;
  if (section.kind === "ext" && editionItem) {
    return <div onClick={(e) => e.stopPropagation()}>{editionItem.render({ snapshot, setSnapshot, toast: p.toast })}</div>;
  }
  if (inCatalog) {
    const { CatalogBrowser } = p.panes;
    return (
      <CatalogBrowser
        entries={view.shownCatalog}
        totalCount={state.catalogEntries.length}
        subsets={view.subsets}
        filters={view.googleFilters}
        loading={state.catalogLoading}
        error={state.catalogError}
        selected={state.catalogSelection}
        installing={state.installingFamilies}
        viewMode={prefs.viewMode}
        size={p.previewSize}
        previewText={p.previewText}
        onFilters={prefs.setGoogleFilters as (f: GoogleFilters) => void}
        onRetry={() => void catalog.loadCatalog(true)}
        onSelect={state.setCatalogSelection}
        onOpen={(family) => {
          state.setCatalogSelection(family);
          prefs.setInspectorOpen(true);
        }}
        onContextMenu={p.onCatalogMenu}
        onInstall={(family) => void catalog.installCatalogFamily(family)}
      />
    );
  }
  if (visibleFamilies.length === 0) {
    return (
      <EmptyState
        message={emptyStateMessage({
          loaded: state.loaded,
          scanning: state.scanning,
          fontCount: snapshot.fonts.length,
          query: state.query,
          filtersActive: libraryFiltersActive(view.filters),
          section,
          inDesktopShell: inDesktopShell(),
        })}
        browseButton={section.kind === "google-installed" && state.loaded}
        onBrowse={() => p.goToSection({ kind: "google" })}
      />
    );
  }
  const props = {
    view: p.itemCallbacks,
    families: visibleFamilies,
    selected: state.sel.selection,
    size: p.previewSize,
    previewText: p.previewText,
    onToggle: p.onToggle,
  };
  return prefs.viewMode === "grid" ? <FamilyGrid {...props} /> : prefs.viewMode === "strips" ? <FamilySamples {...props} /> : <FamilyList {...props} />;
}
