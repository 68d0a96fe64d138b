// The main window: the one holder of the window's state. The sidebar,
// toolbar, views, inspectors and sheet receive values from here and report
// every action back; only this window's hooks call the backend, and they
// apply the answers in the order they arrive.
//
// Where things are: the state and its pure steps in model/main/ (windowState,
// sections, selection, activation, menus, keymap); the effects and
// operations as hooks in main/hooks/; the content and inspector panes in
// MainContent and MainInspector. The catalogue browser, its inspector and the
// smart-collection sheet are handed in by the page's root (`panes`).
import { useCallback } from "react";
import "./mainWindow.css";
import type { MainWindowPanes } from "../components/mountPoints";
import { ToastStack, useToasts } from "../components/Toast";
import type { FamilyGroup } from "../model/families";
import type { Font } from "../model/types";
import { catalogFiltersActive, filtersActive as libraryFiltersActive, sectionKey, type Section } from "../model/main/sections";
import { clearSelection, previewSizeOf, previewTextOf, refreshLabel } from "../model/main/windowState";
import { useAppearance } from "../preferences/applyAppearance";
import { useEdition } from "./edition";
import { useCatalogOperations, useAutomaticCatalogLoad } from "./hooks/useCatalogOperations";
import { useContextMenus, useFamilyMenu } from "./hooks/useContextMenus";
import { useLatest } from "./hooks/useLatest";
import { useLibraryOperations } from "./hooks/useLibraryOperations";
import type { LiveWindow } from "./hooks/live";
import { useMainPreferences } from "./hooks/useMainPreferences";
import { useResultsFocus } from "./hooks/useResultsFocus";
import { useSelectionActions } from "./hooks/useSelectionActions";
import {
  useBackendEvents,
  useDesktopClass,
  useRecoveryNotice,
  useSectionFallback,
  useStartLoad,
} from "./hooks/useWindowStart";
import { useWindowKeys } from "./hooks/useWindowKeys";
import { useWindowLayout } from "./hooks/useWindowLayout";
import { useWindowState } from "./hooks/useWindowState";
import { useWindowView } from "./hooks/useWindowView";
import { MainContent } from "./MainContent";
import { MainInspector } from "./MainInspector";
import { ScrollRootContext } from "../components/preview/nearViewport";
import { reveal } from "./shellServices";
import { Sidebar } from "./Sidebar";
import { Toolbar } from "./Toolbar";
import { onWindowDragPress } from "./windowDrag";

export function MainWindow({ panes }: { panes: MainWindowPanes }) {
  const edition = useEdition();
  const { toasts, toast, dismiss } = useToasts();
  const prefs = useMainPreferences();
  useAppearance();
  const state = useWindowState();
  const view = useWindowView(prefs, state, edition);
  const live = useLatest<LiveWindow>({
    snapshot: state.snapshot,
    section: view.section,
    sel: state.sel,
    visibleFamilies: view.visibleFamilies,
    selectedFamilies: view.selectedFamilies,
    familiesByKey: view.familiesByKey,
    catalogSelection: state.catalogSelection,
    catalogEntries: state.catalogEntries,
    currentCollection: view.currentCollection,
    viewMode: prefs.viewMode,
    confirmBulkDeactivate: prefs.confirmBulkDeactivate,
    googleInstallFormat: prefs.googleInstallFormat,
    installingFamilies: state.installingFamilies,
    smartDraft: state.smartDraft,
    filters: view.filters,
    googleFilters: view.googleFilters,
    inCatalog: view.inCatalog,
    contentEl: state.contentEl,
  });

  // --- Operations and gestures ----------------------------------------------------
  const watched = edition.watchedFolders;
  const library = useLibraryOperations(live, state, prefs, toast, watched);
  const catalog = useCatalogOperations(live, state, toast);
  const showFamilyMenu = useFamilyMenu(live, state, library);
  const selection = useSelectionActions(live, state, prefs, library, showFamilyMenu);
  const menus = useContextMenus(live, state, prefs, library, catalog, watched);
  const results = useResultsFocus(live, state);

  // --- Start, events, fallbacks, keys -----------------------------------------------
  useDesktopClass();
  useStartLoad(state, prefs.rescanOnLaunch, toast, library.rescanFonts);
  useBackendEvents(state);
  useRecoveryNotice(state, toast);
  useSectionFallback(state, view, watched, library.goToSection);
  useAutomaticCatalogLoad(view.inCatalog, state, catalog);
  // The sidebar and the inspector give way to the content in a narrow window.
  const win = useWindowLayout(prefs);
  useWindowKeys(live, state, win.keyPrefs, library, catalog, results, { showFamilyMenu, showCatalogMenu: menus.showCatalogMenu });

  // --- Callbacks for the parts ---------------------------------------------------
  const { goToSection, newCollection, finishRename, addToCollection, watchFolder, rescanFonts, setFamiliesActive } = library;
  const { setInspectorOpen, setViewMode, setSize } = prefs;
  const { setSidebarOpen, closeOverlay } = win;
  const { loadCatalog } = catalog;
  const onSelectSection = useCallback(
    (next: Section) => {
      closeOverlay();
      if (sectionKey(next) === sectionKey(live.current.section)) return;
      goToSection(next);
    },
    [goToSection, closeOverlay],
  );
  const onCreateCollection = useCallback(() => void newCollection(), [newCollection]);
  const onRenameDone = useCallback((id: string, text: string | null) => void finishRename(id, text), [finishRename]);
  const onDropFonts = useCallback((id: string, ids: string[]) => void addToCollection(id, ids), [addToCollection]);
  const onAddFolder = useCallback(() => void watchFolder(), [watchFolder]);
  const onHideSidebar = useCallback(() => setSidebarOpen(false), [setSidebarOpen]);
  const onShowSidebar = useCallback(() => setSidebarOpen(true), [setSidebarOpen]);
  const onToggleInspector = useCallback(() => setInspectorOpen((v) => !v), [setInspectorOpen]);
  const onRefresh = useCallback(() => {
    if (live.current.inCatalog) void loadCatalog(true);
    else void rescanFonts();
  }, [loadCatalog, rescanFonts]);
  const onViewMode = useCallback((id: string) => setViewMode(id), [setViewMode]);
  const onSize = useCallback((n: number) => setSize(n), [setSize]);
  const onReveal = useCallback((face: Font) => reveal(face.path), []);
  const onInspectorToggle = useCallback((family: FamilyGroup) => void setFamiliesActive([family]), [setFamiliesActive]);

  const onContentClick = () => {
    closeOverlay();
    state.setSel(clearSelection);
    state.setCatalogSelection(null);
  };

  // --- Drawing -------------------------------------------------------------------
  const { snapshot, smartDraft } = state;
  const { inCatalog, title, subtitle } = view;
  const previewSize = previewSizeOf(prefs.size);
  const previewText = previewTextOf(prefs.previewText);
  const { SmartCollectionSheet } = panes;

  return (
    <div
      className="window mw-window"
      data-window="main"
      data-loaded={state.loaded}
      data-sidebar={win.layout.sidebar}
      data-inspector={win.layout.inspector}
      onMouseDown={onWindowDragPress}
    >
      {win.layout.sidebar !== "hidden" ? (
        <Sidebar
          section={view.section}
          collections={snapshot.collections}
          smartCollections={snapshot.smart_collections}
          folders={snapshot.watched_folders}
          summary={snapshot.summary}
          scanning={state.scanning}
          googleInstalledCount={view.installedCount}
          renamingId={state.renamingId}
          onSelect={onSelectSection}
          onCreateCollection={onCreateCollection}
          onRenameDone={onRenameDone}
          onCollectionMenu={menus.showCollectionMenu}
          onDropFonts={onDropFonts}
          onCreateSmartCollection={library.newSmartCollection}
          onSmartCollectionMenu={menus.showSmartCollectionMenu}
          onAddFolder={onAddFolder}
          onFolderMenu={menus.showFolderMenu}
          onToggleSidebar={onHideSidebar}
        />
      ) : null}
      <div className="mw-main">
        <Toolbar
          title={title}
          subtitle={subtitle}
          sidebarOpen={win.layout.sidebar === "column"}
          onToggleSidebar={onShowSidebar}
          viewMode={prefs.viewMode}
          onViewMode={onViewMode}
          size={previewSize}
          onSize={onSize}
          inspectorOpen={prefs.inspectorOpen === true}
          onToggleInspector={onToggleInspector}
          query={state.query}
          onQuery={state.setQuery}
          searchRef={state.searchRef}
          onFilterMenu={menus.showFilterMenu}
          filtersActive={inCatalog ? catalogFiltersActive(view.googleFilters) : libraryFiltersActive(view.filters)}
          onRefresh={onRefresh}
          refreshing={inCatalog ? state.catalogLoading : state.scanning}
          refreshLabel={refreshLabel(inCatalog)}
        />
        <div className="mw-body">
          <ScrollRootContext.Provider value={state.contentEl}>
            <div
              ref={state.setContentEl}
              className="content-surface scroll-area mw-content"
              role="listbox"
              aria-label={title}
              aria-multiselectable={inCatalog ? undefined : true}
              data-view={inCatalog ? "catalog" : prefs.viewMode}
              {...results.listProps}
              onClick={onContentClick}
            >
              <div className="mw-spacer-top" />
              <MainContent
                panes={panes}
                prefs={prefs}
                state={state}
                view={view}
                catalog={catalog}
                toast={toast}
                previewSize={previewSize}
                previewText={previewText}
                itemCallbacks={selection.view}
                onToggle={selection.onToggle}
                onCatalogMenu={(entry) => menus.showCatalogMenu(entry)}
                goToSection={goToSection}
              />
            </div>
            {win.layout.inspector !== "hidden" ? (
              <div className="content-surface mw-inspector">
                <MainInspector
                  panes={panes}
                  prefs={prefs}
                  state={state}
                  view={view}
                  library={library}
                  catalog={catalog}
                  previewText={previewText}
                  onInspectorToggle={onInspectorToggle}
                  onReveal={onReveal}
                />
              </div>
            ) : null}
          </ScrollRootContext.Provider>
        </div>
      </div>
      {smartDraft ? (
        <SmartCollectionSheet
          initial={smartDraft}
          fonts={snapshot.fonts}
          onSave={(name, matchAll, rules) => library.saveSmartCollection(name, matchAll, rules)}
          onCancel={() => state.setSmartDraft(null)}
        />
      ) : null}
      <ToastStack toasts={toasts} onDismiss={dismiss} />
    </div>
  );
}
