// The main window's keys: every key press goes through the key map of
// model/main/keymap, and the command it gives runs here.
import { useEffect } from "react";
import type { GoogleFontEntry } from "../../model/types";
import { decideKey, keyPressOf, targetKindOf, type KeyCommand } from "../../model/main/keymap";
import type { MenuPoint } from "../../model/main/menus";
import { selectAll } from "../../model/main/windowState";
import type { Live } from "./live";
import type { CatalogOperations } from "./useCatalogOperations";
import type { LibraryOperations } from "./useLibraryOperations";
import type { MainPreferences } from "./useMainPreferences";
import type { WindowState } from "./useWindowState";
import { useLatest } from "./useLatest";
import { isInResults, itemMenuPoint, type ResultsFocus } from "./useResultsFocus";

export function useWindowKeys(
  live: Live,
  state: WindowState,
  prefs: MainPreferences,
  library: LibraryOperations,
  catalog: CatalogOperations,
  results: ResultsFocus,
  menus: {
    showFamilyMenu: (key: string, at?: MenuPoint) => void;
    showCatalogMenu: (entry: GoogleFontEntry, at?: MenuPoint) => void;
  },
) {
  const { setSel, setCatalogSelection, searchRef } = state;
  const { setSidebarOpen, setViewMode, setInspectorOpen } = prefs;
  const actions = useLatest({ ...library, ...results, ...menus, loadCatalog: catalog.loadCatalog });
  useEffect(() => {
    const run = (c: KeyCommand) => {
      const l = live.current;
      const a = actions.current;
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
          setSel((s) => selectAll(s, l.visibleFamilies));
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
        case "enter-results":
          a.enterResults(true);
          break;
        case "context-menu":
          if (l.inCatalog) {
            const entry = l.catalogEntries.find((e) => e.family === l.catalogSelection);
            if (entry) a.showCatalogMenu(entry, itemMenuPoint(l.contentEl, entry.family));
          } else {
            // The focused family's menu when it is selected, else the first selected one's.
            const focused = l.sel.focused;
            const key = focused !== null && l.sel.selection.has(focused) ? focused : l.selectedFamilies[0]?.key;
            if (key !== undefined) a.showFamilyMenu(key, itemMenuPoint(l.contentEl, key));
          }
          break;
      }
    };
    const onKey = (event: KeyboardEvent) => {
      const l = live.current;
      const target = event.target instanceof HTMLElement ? event.target : null;
      const decision = decideKey(
        keyPressOf(
          event,
          targetKindOf(
            target && {
              tagName: target.tagName,
              type: (target as HTMLInputElement).type,
              isContentEditable: target.isContentEditable,
              role: target.getAttribute("role"),
              inResults: isInResults(l.contentEl, target),
              isSearch: target === searchRef.current,
            },
          ),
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
      run(decision.command);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [setSidebarOpen, setViewMode, setInspectorOpen]);
}
