// What the window's long-lived callbacks read when they run: the values of
// the latest drawing, through one ref.
import type { RefObject } from "react";
import type { FamilyGroup } from "../../model/families";
import type { Collection, GoogleFontEntry, LibrarySnapshot } from "../../model/types";
import type { GoogleFilters, LibraryFilters, Section } from "../../model/main/sections";
import type { SelectionState } from "../../model/main/selection";
import type { SmartDraft } from "../../model/main/windowState";

export interface LiveWindow {
  snapshot: LibrarySnapshot;
  section: Section;
  sel: SelectionState;
  visibleFamilies: readonly FamilyGroup[];
  selectedFamilies: readonly FamilyGroup[];
  familiesByKey: ReadonlyMap<string, FamilyGroup>;
  catalogSelection: string | null;
  catalogEntries: readonly GoogleFontEntry[];
  currentCollection: Collection | undefined;
  viewMode: string;
  confirmBulkDeactivate: boolean;
  googleInstallFormat: string;
  installingFamilies: ReadonlySet<string>;
  smartDraft: SmartDraft | null;
  filters: LibraryFilters;
  googleFilters: GoogleFilters;
  inCatalog: boolean;
  contentEl: HTMLDivElement | null;
}

export type Live = RefObject<LiveWindow>;
