// The main window: the one holder of the window's state. The sidebar,
// toolbar, views, inspectors and sheet receive values from here and report
// every action back; only this component calls the backend, and it applies
// the answers in the order they arrive.
import {
  useCallback,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
} from "react";
import "./mainWindow.css";
import {
  addFontsToCollection,
  createCollection,
  createSmartCollection,
  deleteCollection,
  deleteSmartCollection,
  errorText,
  events,
  getGoogleFonts,
  inDesktopShell,
  installGoogleFont,
  invoke,
  listen,
  loadLibrary,
  openSettingsWindow,
  removeFontsFromCollection,
  renameCollection,
  rescanLibrary,
  setFontsActive,
  uninstallGoogleFont,
  updateSmartCollection,
} from "../bridge";
import { ToastStack, useToasts } from "../components/Toast";
import { groupFamilies, type FamilyGroup } from "../model/families";
import { emptySnapshot } from "../model/snapshot";
import type { Collection, Font, GoogleFontEntry, LibrarySnapshot, SmartCollection, SmartRule } from "../model/types";
import { sharedPreferences } from "../model/preferences";
import { usePreference } from "../preferences/usePreference";
import { useAppearance } from "../preferences/applyAppearance";
import {
  activationFailureText,
  bulkDeactivateQuestion,
  mergeActivationReport,
  planActivation,
  type ActivationTarget,
} from "../model/main/activation";
import { decideKey, keyPressOf, targetKindOf } from "../model/main/keymap";
import {
  catalogFilterMenu,
  catalogMenu,
  collectionMenu,
  familyMenu,
  folderMenu,
  libraryFilterMenu,
  smartCollectionMenu,
} from "../model/main/menus";
import { googleFiltersOf, mainPreferences } from "../model/main/preferences";
import {
  allSection,
  catalogFiltersActive,
  collectionNames,
  emptyStateMessage,
  filtersActive as libraryFiltersActive,
  folderName,
  googleInstalledCount,
  sectionFonts,
  sectionIsGone,
  sectionKey,
  sectionTitle,
  selectedFamilies as selectedOf,
  shownSection,
  subsetCounts,
  visibleCatalog,
  filterFamilies,
  type GoogleFilters,
  type LibraryFilters,
  type Section,
} from "../model/main/sections";
import { clickFamily, faceIds, familiesAt as familiesAtOf, pickTarget, type Direction, type SelectionState } from "../model/main/selection";
import { useEdition } from "./edition";
import { EmptyInspector, FamilyInspector, SelectionInspector } from "./Inspectors";
import { EmptyState, FamilyGrid, FamilyList, FamilySamples } from "./LibraryViews";
import { CatalogBrowser, CatalogInspector, SmartCollectionSheet, type SmartDraft } from "./mountPoints";
import { ScrollRootContext } from "../components/preview/nearViewport";
import type { LibraryViewCallbacks } from "../components/preview/libraryItemHandlers";
import { askConfirmation, copyText, openUrl, pickFolder, reveal, showContextMenu } from "./shellServices";
import { Sidebar } from "./Sidebar";
import { Toolbar } from "./Toolbar";
import { alreadyWatchedText, isWatchedFolder } from "../model/settings/settingsModel";

const specimenBase = "https://fonts.google.com/specimen/";
export const specimenUrl = (family: string) => specimenBase + encodeURIComponent(family).replace(/%20/g, "+");

const noSelection: SelectionState = { selection: new Set(), anchor: null, focused: null };

export function MainWindow() {
  const edition = useEdition();
  const { toasts, toast, dismiss } = useToasts();

  // --- Preferences ---------------------------------------------------------
  const [storedSection, setStoredSection] = usePreference(mainPreferences.section);
  const [viewMode, setViewMode] = usePreference(mainPreferences.viewMode);
  const [size, setSize] = usePreference(mainPreferences.size);
  const [sidebarOpen, setSidebarOpen] = usePreference(mainPreferences.sidebarOpen);
  const [inspectorOpen, setInspectorOpen] = usePreference(mainPreferences.inspectorOpen);
  const [statusFilter, setStatusFilter] = usePreference(mainPreferences.statusFilter);
  const [variableOnly, setVariableOnly] = usePreference(mainPreferences.variableOnly);
  const [monoOnly, setMonoOnly] = usePreference(mainPreferences.monoOnly);
  const [storedGoogleFilters, setGoogleFilters] = usePreference(mainPreferences.googleFilters);
  const [previewText, setPreviewText] = usePreference(sharedPreferences.previewText);
  const [rescanOnLaunch] = usePreference(sharedPreferences.rescanOnLaunch);
  const [showSystemFonts] = usePreference(sharedPreferences.showSystemFonts);
  const [confirmBulkDeactivate] = usePreference(sharedPreferences.confirmBulkDeactivate);
  const [googleInstallFormat] = usePreference(sharedPreferences.googleInstallFormat);
  useAppearance();

  // --- Window state --------------------------------------------------------
  const [snapshot, setSnapshot] = useState<LibrarySnapshot>(emptySnapshot);
  const [loaded, setLoaded] = useState(false);
  const [scanning, setScanning] = useState(false);
  const [query, setQuery] = useState("");
  const [sel, setSel] = useState<SelectionState>(noSelection);
  const [catalogSelection, setCatalogSelection] = useState<string | null>(null);
  const [catalogEntries, setCatalogEntries] = useState<GoogleFontEntry[]>([]);
  const [catalogLoading, setCatalogLoading] = useState(false);
  const [catalogError, setCatalogError] = useState<string | null>(null);
  const [catalogStale, setCatalogStale] = useState(true);
  const [installingFamilies, setInstallingFamilies] = useState<ReadonlySet<string>>(new Set());
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [smartDraft, setSmartDraft] = useState<SmartDraft | null>(null);
  const [contentEl, setContentEl] = useState<HTMLDivElement | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);

  // --- Derived values ------------------------------------------------------
  const section = useMemo(() => shownSection(storedSection), [storedSection]);
  const key = sectionKey(section);
  const inCatalog = section.kind === "google";
  const deferredQuery = useDeferredValue(query);
  const filters: LibraryFilters = useMemo(
    () => ({ statusFilter, variableOnly, monoOnly }),
    [statusFilter, variableOnly, monoOnly],
  );
  const googleFilters = useMemo(() => googleFiltersOf(storedGoogleFilters), [storedGoogleFilters]);
  const allFamilies = useMemo(() => groupFamilies(snapshot.fonts), [snapshot.fonts]);
  const familiesByKey = useMemo(() => new Map(allFamilies.map((g) => [g.key, g])), [allFamilies]);
  const sectionFontList = useMemo(
    () => sectionFonts(snapshot, section, showSystemFonts !== false),
    // The section's faces follow the faces, collections, smart collections, section and the system-fonts switch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [snapshot.fonts, snapshot.collections, snapshot.smart_collections, key, showSystemFonts],
  );
  const sectionGroups = useMemo(() => groupFamilies(sectionFontList), [sectionFontList]);
  const visibleFamilies = useMemo(() => filterFamilies(sectionGroups, filters, deferredQuery), [sectionGroups, filters, deferredQuery]);
  const selectedFamilies = useMemo(() => selectedOf(visibleFamilies, sel.selection), [visibleFamilies, sel.selection]);
  const inspectedFamily = sel.focused !== null ? familiesByKey.get(sel.focused) : undefined;
  const currentCollection = section.kind === "collection" ? snapshot.collections.find((c) => c.id === section.id) : undefined;
  const editionItems = edition.sidebarItems ?? [];
  const editionItem = section.kind === "ext" ? editionItems.find((i) => i.id === section.id) : undefined;
  const shownCatalog = useMemo(() => visibleCatalog(catalogEntries, googleFilters, deferredQuery), [catalogEntries, googleFilters, deferredQuery]);
  const subsets = useMemo(() => subsetCounts(catalogEntries), [catalogEntries]);
  const inspectedEntry = catalogSelection !== null ? catalogEntries.find((e) => e.family === catalogSelection) : undefined;
  const installedCount = useMemo(() => googleInstalledCount(snapshot.fonts), [snapshot.fonts]);
  const { title, subtitle } = sectionTitle({
    section,
    snapshot,
    visibleCount: visibleFamilies.length,
    catalogLoading,
    catalogEntryCount: catalogEntries.length,
    visibleCatalogCount: shownCatalog.length,
    editionItem,
  });

  // The latest state for callbacks that must stay the same object for the
  // window's life (the views memoise their items on them).
  const latest = {
    snapshot,
    section,
    sel,
    visibleFamilies,
    selectedFamilies,
    familiesByKey,
    catalogSelection,
    catalogEntries,
    currentCollection,
    viewMode,
    confirmBulkDeactivate,
    googleInstallFormat,
    installingFamilies,
    smartDraft,
    filters,
    googleFilters,
    inCatalog,
    contentEl,
  };
  const live = useRef(latest);
  live.current = latest;

  // --- Operations ----------------------------------------------------------
  const goToSection = useCallback(
    (next: Section) => {
      setStoredSection(next);
      setSel(noSelection);
      live.current.contentEl?.scrollTo({ top: 0 });
    },
    [setStoredSection],
  );

  const rescanFonts = useCallback(async () => {
    setScanning(true);
    try {
      setSnapshot(await rescanLibrary());
    } catch (failure) {
      toast("Couldn’t scan fonts: " + errorText(failure), "error");
    } finally {
      setScanning(false);
    }
  }, [toast]);

  const emptyAutoAnswer = useRef(false);
  const loadCatalog = useCallback(async (force: boolean) => {
    setCatalogLoading(true);
    setCatalogError(null);
    try {
      const answer = await getGoogleFonts(force, false);
      setCatalogEntries(answer.entries);
      setCatalogStale(answer.is_stale);
      // An empty answer that is not stale would keep the automatic load
      // asking; it waits until the catalogue is shown again or the user asks.
      if (!force && answer.entries.length === 0 && !answer.is_stale) emptyAutoAnswer.current = true;
    } catch (failure) {
      setCatalogError(errorText(failure));
    } finally {
      setCatalogLoading(false);
    }
  }, []);

  const setFamiliesActive = useCallback(
    async (families: readonly FamilyGroup[], target?: ActivationTarget) => {
      const plan = planActivation(families, target, live.current.confirmBulkDeactivate !== false);
      if (plan.kind === "protected-only") {
        toast("System fonts can’t be deactivated.", "info");
        return;
      }
      if (
        plan.confirmCount !== undefined &&
        !(await askConfirmation(bulkDeactivateQuestion(plan.confirmCount), "Deactivate Fonts", "Deactivate"))
      )
        return;
      try {
        const report = await setFontsActive(plan.fontIds, plan.active);
        setSnapshot((s) => mergeActivationReport(s, report));
        const failure = activationFailureText(report.failures);
        if (failure) toast(failure, "error");
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const newCollection = useCallback(
    async (ids: string[] = []) => {
      try {
        const created = await createCollection("Untitled Collection", ids);
        setSnapshot((s) => ({ ...s, collections: [...s.collections, created] }));
        setStoredSection({ kind: "collection", id: created.id });
        setRenamingId(created.id);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast, setStoredSection],
  );

  const finishRename = useCallback(
    async (id: string, text: string | null) => {
      setRenamingId(null);
      const collection = live.current.snapshot.collections.find((c) => c.id === id);
      if (text === null || text === "" || !collection || text.trim() === collection.name) return;
      try {
        const collections = await renameCollection(id, text);
        setSnapshot((s) => ({ ...s, collections }));
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const addToCollection = useCallback(
    async (id: string, ids: string[]) => {
      const name = live.current.snapshot.collections.find((c) => c.id === id)?.name ?? "";
      try {
        const collections = await addFontsToCollection(id, ids);
        setSnapshot((s) => ({ ...s, collections }));
        toast(`Added to “${name}”`, "success");
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const removeFromCollection = useCallback(
    async (collection: Collection, families: readonly FamilyGroup[]) => {
      try {
        const collections = await removeFontsFromCollection(collection.id, faceIds(families));
        setSnapshot((s) => ({ ...s, collections }));
        setSel((s) => ({ ...s, selection: new Set() }));
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const confirmDeleteCollection = useCallback(
    async (collection: Collection) => {
      const yes = await askConfirmation(
        `Delete the collection “${collection.name}”?\n\nThe fonts stay installed.`,
        "Delete Collection",
        "Delete",
      );
      if (!yes) return;
      try {
        const collections = await deleteCollection(collection.id);
        setSnapshot((s) => ({ ...s, collections }));
        const shown = live.current.section;
        if (shown.kind === "collection" && shown.id === collection.id) goToSection(allSection);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast, goToSection],
  );

  const newSmartCollection = useCallback(() => {
    setSmartDraft({ name: "Untitled Smart Collection", match_all: true, rules: [] });
  }, []);

  const saveSmartCollection = useCallback(
    async (name: string, matchAll: boolean, rules: SmartRule[]) => {
      const draft = live.current.smartDraft;
      try {
        if (draft && "id" in draft) {
          const all = await updateSmartCollection({ id: draft.id, name, match_all: matchAll, rules });
          setSnapshot((s) => ({ ...s, smart_collections: all }));
        } else {
          const created = await createSmartCollection(name, matchAll, rules);
          setSnapshot((s) => ({ ...s, smart_collections: [...s.smart_collections, created] }));
          setStoredSection({ kind: "smart-custom", id: created.id });
          setSel((s) => ({ ...s, selection: new Set() }));
        }
        setSmartDraft(null);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast, setStoredSection],
  );

  const confirmDeleteSmartCollection = useCallback(
    async (smart: SmartCollection) => {
      const yes = await askConfirmation(
        `Delete the smart collection “${smart.name}”?\n\nNo fonts are affected.`,
        "Delete Smart Collection",
        "Delete",
      );
      if (!yes) return;
      try {
        const all = await deleteSmartCollection(smart.id);
        setSnapshot((s) => ({ ...s, smart_collections: all }));
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const watched = edition.watchedFolders;
  const watchFolder = useCallback(async () => {
    if (!watched) return;
    let path: string | null;
    try {
      path = await pickFolder("Watch a Font Folder");
    } catch (failure) {
      toast(errorText(failure), "error");
      return;
    }
    if (!path) return;
    // A folder that is watched already: nothing to record and no second row.
    if (isWatchedFolder(live.current.snapshot.watched_folders, path)) {
      toast(alreadyWatchedText(folderName(path)), "info");
      return;
    }
    setScanning(true);
    try {
      setSnapshot(await watched.add(path));
      goToSection({ kind: "folder", path });
      toast(`Watching “${folderName(path)}”. New fonts start inactive until you activate them.`, "info");
    } catch (failure) {
      toast(errorText(failure), "error");
    } finally {
      setScanning(false);
    }
  }, [watched, toast, goToSection]);

  const stopWatching = useCallback(
    async (path: string) => {
      if (!watched) return;
      try {
        setSnapshot(await watched.remove(path));
        const shown = live.current.section;
        if (shown.kind === "folder" && shown.path === path) goToSection(allSection);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [watched, toast, goToSection],
  );

  const setInstalling = (family: string, on: boolean) =>
    setInstallingFamilies((s) => {
      const next = new Set(s);
      if (on) next.add(family);
      else next.delete(family);
      return next;
    });

  const installCatalogFamily = useCallback(
    async (family: string) => {
      setInstalling(family, true);
      try {
        const result = await installGoogleFont(family, live.current.googleInstallFormat);
        setSnapshot(result.snapshot);
        setCatalogEntries((entries) =>
          entries.map((e) => (e.family === family ? { ...e, is_installed: true, in_library: true } : e)),
        );
        if (result.failures.length > 0) toast(`${family}: ${result.failures.join("; ")}`, "error");
        else toast(`Installed ${family}`, "success");
      } catch (failure) {
        toast(`Couldn’t install ${family}: ${errorText(failure)}`, "error");
      } finally {
        setInstalling(family, false);
      }
    },
    [toast],
  );

  const removeCatalogFamily = useCallback(
    async (family: string) => {
      const elsewhere = live.current.catalogEntries.some((e) => e.family === family && e.installed_elsewhere);
      const yes = elsewhere
        ? await askConfirmation(
            `“${family}” was installed by your other Lumvex app, so its files stay there. Turn it off on this Mac?`,
            "Turn Off Google Font",
            "Turn Off",
          )
        : await askConfirmation(`Remove “${family}” from this Mac?`, "Remove Google Font", "Remove");
      if (!yes) return;
      setInstalling(family, true);
      try {
        const next = await uninstallGoogleFont(family);
        setSnapshot(next);
        const lower = family.toLowerCase();
        const present = next.fonts.some((f) => f.family.toLowerCase() === lower);
        setCatalogEntries((entries) =>
          entries.map((e) =>
            e.family !== family
              ? e
              : elsewhere
                ? { ...e, is_installed: present, installed_elsewhere: present, in_library: present }
                : { ...e, is_installed: false, in_library: present },
          ),
        );
      } catch (failure) {
        toast(errorText(failure), "error");
      } finally {
        setInstalling(family, false);
      }
    },
    [toast],
  );

  const openSpecimen = useCallback(
    async (family: string) => {
      try {
        await openUrl(specimenUrl(family));
      } catch (failure) {
        toast("Couldn’t open Google Fonts: " + errorText(failure), "error");
      }
    },
    [toast],
  );

  const showInspector = useCallback(() => setInspectorOpen(true), [setInspectorOpen]);

  // --- Selection and menus ---------------------------------------------------
  const familiesAt = useCallback((k: string) => {
    const l = live.current;
    return familiesAtOf(k, l.sel.selection, l.selectedFamilies, l.familiesByKey);
  }, []);

  const onItemClick = useCallback((k: string, event: MouseEvent) => {
    const listed = live.current.visibleFamilies.map((f) => f.key);
    setSel((s) => clickFamily(s, listed, k, { shift: event.shiftKey, command: event.ctrlKey || event.metaKey }));
  }, []);

  const onItemDoubleClick = useCallback(
    (k: string) => {
      setSel((s) => ({ ...s, focused: k }));
      setInspectorOpen(true);
    },
    [setInspectorOpen],
  );

  const showFamilyMenu = useCallback(
    (k: string) => {
      const l = live.current;
      const families = familiesAtOf(k, l.sel.selection, l.selectedFamilies, l.familiesByKey);
      if (!l.sel.selection.has(k)) setSel({ selection: new Set([k]), anchor: k, focused: k });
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
      );
    },
    [setFamiliesActive, addToCollection, newCollection, removeFromCollection, showInspector],
  );

  const onToggle = useCallback(
    (family: FamilyGroup) => {
      const l = live.current;
      void setFamiliesActive(l.sel.selection.has(family.key) ? l.selectedFamilies : [family]);
    },
    [setFamiliesActive],
  );

  const view: LibraryViewCallbacks = useMemo(
    () => ({
      onItemClick,
      onItemDoubleClick,
      onItemContextMenu: (k: string) => showFamilyMenu(k),
      dragIds: (k: string) => faceIds(familiesAt(k)),
    }),
    [onItemClick, onItemDoubleClick, showFamilyMenu, familiesAt],
  );

  const showCollectionMenu = useCallback(
    (collection: Collection) => {
      const members = new Set(collection.font_ids);
      const families = groupFamilies(live.current.snapshot.fonts.filter((f) => members.has(f.id)));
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
    (entry: GoogleFontEntry) => {
      setCatalogSelection(entry.family);
      void showContextMenu(
        catalogMenu(entry, live.current.installingFamilies.has(entry.family), {
          remove: () => void removeCatalogFamily(entry.family),
          install: () => void installCatalogFamily(entry.family),
          openSpecimen: () => void openSpecimen(entry.family),
          copyText: (text) => void copyText(text),
          showInfo: showInspector,
        }),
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

  const moveFocus = useCallback((direction: Direction) => {
    const l = live.current;
    const elements = Array.from(document.querySelectorAll<HTMLElement>("[data-family-key]"));
    if (elements.length === 0) return;
    const currentKey = l.inCatalog ? l.catalogSelection : l.sel.focused;
    let index: number;
    if (direction === "up" || direction === "down") {
      // Boxes are measured around the current item only: the winner lies a
      // row or two away, and measuring ten thousand items would lay out
      // every block that content visibility skips.
      const at = elements.findIndex((el) => el.dataset.familyKey === currentKey);
      const from = at < 0 ? 0 : Math.max(0, at - 400);
      const near = elements.slice(from, at < 0 ? 1 : at + 401);
      const boxes = near.map((el) => {
        const r = el.getBoundingClientRect();
        return { key: el.dataset.familyKey ?? "", top: r.top, left: r.left };
      });
      index = from + pickTarget(boxes, currentKey, direction);
    } else {
      const keys = elements.map((el) => ({ key: el.dataset.familyKey ?? "", top: 0, left: 0 }));
      index = pickTarget(keys, currentKey, direction);
    }
    const target = elements[index];
    if (!target) return;
    target.scrollIntoView({ block: "nearest", inline: "nearest" });
    const k = target.dataset.familyKey ?? "";
    if (l.inCatalog) setCatalogSelection(k);
    else setSel({ selection: new Set([k]), anchor: k, focused: k });
  }, []);

  // --- Start, events, fallbacks ------------------------------------------------
  useLayoutEffect(() => {
    document.documentElement.classList.toggle("is-desktop", inDesktopShell());
  }, []);

  const started = useRef(false);
  const rescanOnLaunchRef = useRef(rescanOnLaunch);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    loadLibrary()
      .then(setSnapshot, (failure) => toast("Couldn’t open library: " + errorText(failure), "error"))
      .finally(() => {
        setLoaded(true);
        if (rescanOnLaunchRef.current !== false) void rescanFonts();
      });
    getGoogleFonts(false, true).then(
      (answer) => {
        if (answer.entries.length === 0) return;
        setCatalogEntries((current) => (current.length > 0 ? current : answer.entries));
        setCatalogStale(answer.is_stale);
      },
      () => {},
    );
  }, [toast, rescanFonts]);

  useEffect(() => {
    if (!inDesktopShell()) return;
    let gone = false;
    const stops: Array<() => void> = [];
    const keep = (p: Promise<() => void>) =>
      p.then(
        (stop) => (gone ? stop() : stops.push(stop)),
        () => {},
      );
    keep(listen<LibrarySnapshot>(events.libraryChanged, (e) => setSnapshot(e.payload)));
    keep(
      listen(events.catalogChanged, () => {
        getGoogleFonts(false, false).then(
          (answer) => {
            setCatalogEntries(answer.entries);
            setCatalogStale(answer.is_stale);
          },
          () => {},
        );
      }),
    );
    keep(listen(events.openSettings, () => void openSettingsWindow()));
    return () => {
      gone = true;
      stops.forEach((stop) => stop());
    };
  }, []);

  useEffect(() => {
    if (!loaded) return;
    if (sectionIsGone(section, snapshot, editionItems, watched !== undefined)) goToSection(allSection);
    // Examined again when the section, the collections, the smart collections, the folders or the edition change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, key, snapshot.collections, snapshot.smart_collections, snapshot.watched_folders, editionItems, watched]);

  useEffect(() => {
    if (!inCatalog) {
      emptyAutoAnswer.current = false;
      return;
    }
    if (catalogLoading || catalogError !== null || emptyAutoAnswer.current) return;
    if (catalogEntries.length === 0 || catalogStale) void loadCatalog(false);
  }, [inCatalog, catalogEntries.length, catalogStale, catalogLoading, catalogError, loadCatalog]);

  // --- Keyboard ----------------------------------------------------------------
  const keyActions = useRef({ rescanFonts, loadCatalog, newCollection, newSmartCollection, setFamiliesActive, removeFromCollection, moveFocus });
  keyActions.current = { rescanFonts, loadCatalog, newCollection, newSmartCollection, setFamiliesActive, removeFromCollection, moveFocus };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const l = live.current;
      const target = event.target instanceof HTMLElement ? event.target : null;
      const decision = decideKey(
        keyPressOf(
          event,
          targetKindOf(target && { tagName: target.tagName, type: (target as HTMLInputElement).type, isContentEditable: target.isContentEditable, role: target.getAttribute("role") }),
        ),
        {
          inCatalog: l.inCatalog,
          viewMode: l.viewMode,
          hasSelectedFamilies: l.selectedFamilies.length > 0,
          hasCatalogSelection: l.catalogSelection !== null,
          hasCurrentCollection: l.currentCollection !== undefined,
          modalOpen: l.smartDraft !== null,
        },
      );
      if (!decision) return;
      if (decision.preventDefault) event.preventDefault();
      const a = keyActions.current;
      const c = decision.command;
      switch (c.kind) {
        case "focus-search":
          searchRef.current?.focus();
          searchRef.current?.select();
          break;
        case "toggle-sidebar":
          setSidebarOpen((v) => !v);
          break;
        case "view-mode":
          setViewMode(c.mode);
          break;
        case "toggle-inspector":
          setInspectorOpen((v) => !v);
          break;
        case "refresh":
          if (l.inCatalog) void a.loadCatalog(true);
          else void a.rescanFonts();
          break;
        case "new-smart-collection":
          a.newSmartCollection();
          break;
        case "new-collection":
          void a.newCollection();
          break;
        case "select-all":
          setSel((s) => ({ ...s, selection: new Set(l.visibleFamilies.map((f) => f.key)) }));
          break;
        case "move":
          a.moveFocus(c.direction);
          break;
        case "toggle-activation":
          void a.setFamiliesActive(l.selectedFamilies);
          break;
        case "show-inspector":
          setInspectorOpen(true);
          break;
        case "remove-from-collection":
          if (l.currentCollection) void a.removeFromCollection(l.currentCollection, l.selectedFamilies);
          break;
        case "clear-selection":
          setSel((s) => ({ ...s, selection: new Set() }));
          setCatalogSelection(null);
          break;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [setSidebarOpen, setViewMode, setInspectorOpen]);

  // Pressing in a drag region moves the window; a double press zooms it.
  const onRootMouseDown = (e: MouseEvent) => {
    if (e.button !== 0 || !inDesktopShell()) return;
    const target = e.target as Element;
    if (!target.closest("[data-drag-region]") || target.closest("button, input, label, select, textarea, a, [role=radiogroup]")) return;
    if (e.detail === 2) invoke("plugin:window|internal_toggle_maximize", {}).catch(() => {});
    else invoke("plugin:window|start_dragging", {}).catch(() => {});
  };

  // --- Callbacks for the parts ---------------------------------------------------
  const onSelectSection = useCallback(
    (next: Section) => {
      if (sectionKey(next) === sectionKey(live.current.section)) return;
      goToSection(next);
    },
    [goToSection],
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
    setSel((s) => (s.selection.size === 0 ? s : { ...s, selection: new Set() }));
    setCatalogSelection(null);
  };

  // --- Drawing -------------------------------------------------------------------
  const previewSizeValue = typeof size === "number" && Number.isFinite(size) ? Math.min(100, Math.max(0, size)) : 25;
  const previewTextValue = typeof previewText === "string" ? previewText : "";
  let content;
  if (section.kind === "ext" && editionItem) {
    content = (
      <div onClick={(e) => e.stopPropagation()}>
        {editionItem.render({ snapshot, setSnapshot, toast })}
      </div>
    );
  } else if (inCatalog) {
    content = (
      <CatalogBrowser
        entries={shownCatalog}
        totalCount={catalogEntries.length}
        subsets={subsets}
        filters={googleFilters}
        loading={catalogLoading}
        error={catalogError}
        selected={catalogSelection}
        installing={installingFamilies}
        viewMode={viewMode}
        size={previewSizeValue}
        previewText={previewTextValue}
        onFilters={setGoogleFilters as (f: GoogleFilters) => void}
        onRetry={() => void loadCatalog(true)}
        onSelect={setCatalogSelection}
        onOpen={(family) => {
          setCatalogSelection(family);
          setInspectorOpen(true);
        }}
        onContextMenu={showCatalogMenu}
        onInstall={(family) => void installCatalogFamily(family)}
      />
    );
  } else if (visibleFamilies.length === 0) {
    content = (
      <EmptyState
        message={emptyStateMessage({
          loaded,
          scanning,
          fontCount: snapshot.fonts.length,
          query,
          filtersActive: libraryFiltersActive(filters),
          section,
          inDesktopShell: inDesktopShell(),
        })}
        browseButton={section.kind === "google-installed" && loaded}
        onBrowse={() => goToSection({ kind: "google" })}
      />
    );
  } else {
    const props = {
      view,
      families: visibleFamilies,
      selected: sel.selection,
      size: previewSizeValue,
      previewText: previewTextValue,
      onToggle,
    };
    content = viewMode === "grid" ? <FamilyGrid {...props} /> : viewMode === "strips" ? <FamilySamples {...props} /> : <FamilyList {...props} />;
  }

  let inspector;
  if (inCatalog && inspectedEntry) {
    const family = inspectedEntry.family;
    inspector = (
      <CatalogInspector
        entry={inspectedEntry}
        previewText={previewTextValue}
        installing={installingFamilies.has(family)}
        onPreviewText={setPreviewText}
        onInstall={() => void installCatalogFamily(family)}
        onUninstall={() => void removeCatalogFamily(family)}
        onOpenWeb={() => void openSpecimen(family)}
      />
    );
  } else if (!inCatalog && selectedFamilies.length > 1) {
    inspector = (
      <SelectionInspector
        families={selectedFamilies}
        onActivate={() => void setFamiliesActive(selectedFamilies, "activate")}
        onDeactivate={() => void setFamiliesActive(selectedFamilies, "deactivate")}
      />
    );
  } else if (!inCatalog && inspectedFamily) {
    inspector = (
      <FamilyInspector
        key={inspectedFamily.key}
        family={inspectedFamily}
        previewText={previewTextValue}
        onPreviewText={setPreviewText}
        onToggle={onInspectorToggle}
        onReveal={onReveal}
        collectionNames={collectionNames(snapshot, inspectedFamily)}
      />
    );
  } else {
    inspector = <EmptyInspector />;
  }

  return (
    <div className="window mw-window" data-window="main" data-loaded={loaded} onMouseDown={onRootMouseDown}>
      {sidebarOpen !== false ? (
        <Sidebar
          section={section}
          collections={snapshot.collections}
          smartCollections={snapshot.smart_collections}
          folders={snapshot.watched_folders}
          summary={snapshot.summary}
          scanning={scanning}
          googleInstalledCount={installedCount}
          renamingId={renamingId}
          onSelect={onSelectSection}
          onCreateCollection={onCreateCollection}
          onRenameDone={onRenameDone}
          onCollectionMenu={showCollectionMenu}
          onDropFonts={onDropFonts}
          onCreateSmartCollection={newSmartCollection}
          onSmartCollectionMenu={showSmartCollectionMenu}
          onAddFolder={onAddFolder}
          onFolderMenu={showFolderMenu}
          onToggleSidebar={onHideSidebar}
        />
      ) : null}
      <div className="mw-main">
        <Toolbar
          title={title}
          subtitle={subtitle}
          sidebarOpen={sidebarOpen !== false}
          onToggleSidebar={onShowSidebar}
          viewMode={viewMode}
          onViewMode={onViewMode}
          size={previewSizeValue}
          onSize={onSize}
          inspectorOpen={inspectorOpen === true}
          onToggleInspector={onToggleInspector}
          query={query}
          onQuery={setQuery}
          searchRef={searchRef}
          onFilterMenu={showFilterMenu}
          filtersActive={inCatalog ? catalogFiltersActive(googleFilters) : libraryFiltersActive(filters)}
          onRefresh={onRefresh}
          refreshing={inCatalog ? catalogLoading : scanning}
          refreshLabel={inCatalog ? "Refresh Catalog (⌘R)" : "Rescan Fonts (⌘R)"}
        />
        <div className="mw-body">
          <ScrollRootContext.Provider value={contentEl}>
            <div
              ref={setContentEl}
              className="content-surface scroll-area mw-content"
              role="listbox"
              aria-label={title}
              aria-multiselectable={inCatalog ? undefined : true}
              data-view={inCatalog ? "catalog" : viewMode}
              onClick={onContentClick}
            >
              <div className="mw-spacer-top" />
              {content}
            </div>
            {inspectorOpen === true ? <div className="content-surface mw-inspector">{inspector}</div> : null}
          </ScrollRootContext.Provider>
        </div>
      </div>
      {smartDraft ? (
        <SmartCollectionSheet
          initial={smartDraft}
          fonts={snapshot.fonts}
          onSave={(name, matchAll, rules) => saveSmartCollection(name, matchAll, rules)}
          onCancel={() => setSmartDraft(null)}
        />
      ) : null}
      <ToastStack toasts={toasts} onDismiss={dismiss} />
    </div>
  );
}

