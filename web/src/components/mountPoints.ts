// Where the catalogue browser, the catalogue inspector and the smart-collection
// sheet plug into the main window: the values and actions the window hands
// each. The page's root hands the window the components themselves, so the
// window and the panes it hosts know each other only through this contract.
import type { ComponentType, MouseEvent } from "react";
import type { GoogleFontEntry, SmartRule, Font } from "../model/types";
import type { GoogleFilters } from "../model/main/sections";
import type { SheetInitial } from "../model/sheet/smartSheet";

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

export interface CatalogInspectorProps {
  entry: GoogleFontEntry;
  previewText: string;
  installing: boolean;
  onPreviewText: (text: string) => void;
  onInstall: () => void;
  onUninstall: () => void;
  onOpenWeb: () => void;
}

export interface SmartCollectionSheetProps {
  initial: SheetInitial;
  fonts: readonly Font[];
  /** Stores the result; while the promise it answers is pending, saving is disabled. */
  onSave: (name: string, matchAll: boolean, rules: SmartRule[]) => void | Promise<unknown>;
  onCancel: () => void;
}

/** The panes the main window hosts. */
export interface MainWindowPanes {
  CatalogBrowser: ComponentType<CatalogBrowserProps>;
  CatalogInspector: ComponentType<CatalogInspectorProps>;
  SmartCollectionSheet: ComponentType<SmartCollectionSheetProps>;
}
