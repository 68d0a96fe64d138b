// Where the catalogue browser, the catalogue inspector and the smart-collection
// sheet plug into the main window: the values and actions the window hands
// each, and the components themselves.
import type { GoogleFontEntry, SmartCollection } from "../model/types";
import type { GoogleFilters } from "../model/main/sections";
import type { MouseEvent } from "react";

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

export { CatalogBrowser } from "../catalog/CatalogBrowser";

export interface CatalogInspectorProps {
  entry: GoogleFontEntry;
  previewText: string;
  installing: boolean;
  onPreviewText: (text: string) => void;
  onInstall: () => void;
  onUninstall: () => void;
  onOpenWeb: () => void;
}

export { CatalogInspector } from "../catalog/CatalogInspector";

/** A new smart collection has no id yet. */
export type SmartDraft = SmartCollection | Omit<SmartCollection, "id">;

export { SmartCollectionSheet, type SmartCollectionSheetProps } from "../sheet/SmartCollectionSheet";
