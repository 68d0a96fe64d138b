// One place where the main window's pure modules pick up the page's shared
// records and family model, so a move in the foundation is mended here alone.
export type {
  Font,
  Axis,
  Collection,
  SmartCollection,
  SmartRule,
  LibrarySnapshot,
  LibrarySummary,
  ActivationReport,
  ActivationRecovery,
  GoogleFontEntry,
} from "../types";
export type { FamilyGroup } from "../families";
export { groupFamilies, familyKey } from "../families";
export { matchesSmartCollection } from "../smartRules";
export { faceScripts, letterScripts, mapsSomeLetter, subsetScripts } from "../scripts";
