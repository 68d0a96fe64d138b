// Gestures on the listed families: clicks, double clicks, the switch on an
// item, dragging, and the arrow keys' move from one item to the next.
import { useCallback, useMemo, type MouseEvent } from "react";
import type { FamilyGroup } from "../../model/families";
import { clickFamily, faceIds, familiesAt as familiesAtOf, type Direction } from "../../model/main/selection";
import { focusFamily, selectOnly } from "../../model/main/windowState";
import type { LibraryViewCallbacks } from "../LibraryViews";
import { itemNavigator } from "../../components/itemViews";
import type { Live } from "./live";
import type { LibraryOperations } from "./useLibraryOperations";
import type { MainPreferences } from "./useMainPreferences";
import type { WindowState } from "./useWindowState";

export function useSelectionActions(
  live: Live,
  state: WindowState,
  prefs: MainPreferences,
  library: LibraryOperations,
  showFamilyMenu: (key: string) => void,
) {
  const { setSel, setCatalogSelection } = state;
  const { setInspectorOpen } = prefs;
  const { setFamiliesActive } = library;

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
      setSel((s) => focusFamily(s, k));
      setInspectorOpen(true);
    },
    [setInspectorOpen],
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

  const moveFocus = useCallback((direction: Direction) => {
    // The shown view walks its items in the model's order and scrolls the
    // target into its window: it may not be drawn yet.
    const l = live.current;
    const k = itemNavigator(l.contentEl)?.move(l.inCatalog ? l.catalogSelection : l.sel.focused, direction);
    if (k === null || k === undefined) return;
    if (l.inCatalog) setCatalogSelection(k);
    else setSel(selectOnly(k));
  }, []);

  return { familiesAt, onToggle, view, moveFocus };
}
