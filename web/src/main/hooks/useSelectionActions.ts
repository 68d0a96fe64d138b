// Gestures on the listed families: clicks, double clicks, the switch on an
// item, dragging, and the arrow keys' move from one item to the next.
import { useCallback, useMemo, type MouseEvent } from "react";
import type { FamilyGroup } from "../../model/families";
import { clickFamily, faceIds, familiesAt as familiesAtOf, pickTarget, type Direction } from "../../model/main/selection";
import { focusFamily, selectOnly } from "../../model/main/windowState";
import type { LibraryViewCallbacks } from "../../components/preview/libraryItemHandlers";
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
    else setSel(selectOnly(k));
  }, []);

  return { familiesAt, onToggle, view, moveFocus };
}
