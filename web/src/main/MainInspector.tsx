// The main window's inspector: the catalogue entry selected, the selection
// of several families, the family focused, or the empty inspector.
import type { ReactNode } from "react";
import type { MainWindowPanes } from "../components/mountPoints";
import type { FamilyGroup } from "../model/families";
import type { Font } from "../model/types";
import { collectionNames } from "../model/main/sections";
import { EmptyInspector, FamilyInspector, SelectionInspector } from "./Inspectors";
import type { CatalogOperations } from "./hooks/useCatalogOperations";
import type { LibraryOperations } from "./hooks/useLibraryOperations";
import type { MainPreferences } from "./hooks/useMainPreferences";
import type { WindowState } from "./hooks/useWindowState";
import type { WindowView } from "./hooks/useWindowView";

export interface MainInspectorProps {
  panes: MainWindowPanes;
  prefs: MainPreferences;
  state: WindowState;
  view: WindowView;
  library: LibraryOperations;
  catalog: CatalogOperations;
  previewText: string;
  onInspectorToggle: (family: FamilyGroup) => void;
  onReveal: (face: Font) => void;
}

export function MainInspector(p: MainInspectorProps): ReactNode {
  const { view, state, prefs, library, catalog } = p;
  const { inCatalog, inspectedEntry, selectedFamilies, inspectedFamily } = view;
  if (inCatalog && inspectedEntry) {
    const { CatalogInspector } = p.panes;
    const family = inspectedEntry.family;
    return (
      <CatalogInspector
        entry={inspectedEntry}
        previewText={p.previewText}
        installing={state.installingFamilies.has(family)}
        onPreviewText={prefs.setPreviewText}
        onInstall={() => void catalog.installCatalogFamily(family)}
        onUninstall={() => void catalog.removeCatalogFamily(family)}
        onOpenWeb={() => void catalog.openSpecimen(family)}
      />
    );
  }
  if (!inCatalog && selectedFamilies.length > 1) {
    return (
      <SelectionInspector
        families={selectedFamilies}
        onActivate={() => void library.setFamiliesActive(selectedFamilies, "activate")}
        onDeactivate={() => void library.setFamiliesActive(selectedFamilies, "deactivate")}
      />
    );
  }
  if (!inCatalog && inspectedFamily) {
    return (
      <FamilyInspector
        key={inspectedFamily.key}
        family={inspectedFamily}
        previewText={p.previewText}
        onPreviewText={prefs.setPreviewText}
        onToggle={p.onInspectorToggle}
        onReveal={p.onReveal}
        collectionNames={collectionNames(state.snapshot, inspectedFamily)}
      />
    );
  }
  return <EmptyInspector />;
}
