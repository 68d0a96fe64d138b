// Gestures on the listed families: clicks, double clicks, the switch on an
// item and dragging.
import { useCallback, useMemo, type MouseEvent } from "react";
import type { FamilyGroup } from "../../model/families";
import { clickFamily, faceIds, familiesAt as familiesAtOf } from "../../model/main/selection";
import { focusFamily } from "../../model/main/windowState";
import type { LibraryViewCallbacks } from "../LibraryViews";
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
  const { setSel } = state;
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


  return { familiesAt, onToggle, view };
}
