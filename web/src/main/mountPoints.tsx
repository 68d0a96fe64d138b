// Where the catalogue browser, the catalogue inspector and the smart-collection
// sheet plug into the main window. Each receives exactly the values and
// actions the window hands it; until they are built they draw a placeholder.
import type { GoogleFontEntry, SmartCollection, Font, SmartRule } from "../model/types";
import type { GoogleFilters } from "../model/main/sections";
import type { MouseEvent } from "react";
import { InspectorPanel } from "./Inspectors";

export interface CatalogBrowserProps {
  entries: readonly GoogleFontEntry[];
  totalCount: number;
  subsets: readonly [string, number][];
  filters: GoogleFilters;
  loading: boolean;
  error: string | null;
  selected: string | null;
  installing: ReadonlySet<string>;
  viewMode: string;
  size: number;
  previewText: string;
  onFilters: (filters: GoogleFilters) => void;
  onRetry: () => void;
  onSelect: (family: string) => void;
  onOpen: (family: string) => void;
  onContextMenu: (entry: GoogleFontEntry, event: MouseEvent) => void;
  onInstall: (family: string) => void;
}

export function CatalogBrowser(p: CatalogBrowserProps) {
  return (
    <div className="mw-placeholder secondary" data-mount="catalog-browser">
      {p.error ?? (p.loading ? "Loading catalog…" : `${p.entries.length} of ${p.totalCount} families`)}
    </div>
  );
}

export interface CatalogInspectorProps {
  entry: GoogleFontEntry;
  previewText: string;
  installing: boolean;
  onPreviewText: (text: string) => void;
  onInstall: () => void;
  onUninstall: () => void;
  onOpenWeb: () => void;
}

export function CatalogInspector(p: CatalogInspectorProps) {
  return (
    <InspectorPanel>
      <h2 className="mw-selection-title" data-mount="catalog-inspector">
        {p.entry.family}
      </h2>
    </InspectorPanel>
  );
}

/** A new smart collection has no id yet. */
export type SmartDraft = SmartCollection | Omit<SmartCollection, "id">;

export interface SmartCollectionSheetProps {
  initial: SmartDraft;
  fonts: readonly Font[];
  onSave: (name: string, matchAll: boolean, rules: SmartRule[]) => void;
  onCancel: () => void;
}

export function SmartCollectionSheet(p: SmartCollectionSheetProps) {
  return (
    <div className="sheet-backdrop mw-sheet-backdrop" data-mount="smart-collection-sheet">
      <div className="sheet mw-sheet" role="dialog" aria-modal="true" aria-label={p.initial.name}>
        <p>{p.initial.name}</p>
        <button type="button" className="push-button" onClick={p.onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
