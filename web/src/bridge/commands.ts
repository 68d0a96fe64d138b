// One wrapper per backend command. Each sends exactly the argument keys
// listed here and answers the command's value, or rejects with its failure
// text; the faces of an answer share their equal texts and lists (see
// model/faceTexts). Outside the desktop shell the library and catalogue
// requests answer empty values without calling anything; every other command
// is still called and rejects because the shell is missing.

import { sharedInstallResult, sharedSnapshot } from "../model/faceTexts";
import { emptySnapshot } from "../model/snapshot";
import type {
  ActivationReport,
  CharsetPreset,
  Collection,
  DeactivationRule,
  GoogleCatalog,
  InstallFormat,
  InstallResult,
  LibrarySnapshot,
  ReportWritten,
  RulePreview,
  SmartCollection,
  SmartRule,
  WebExport,
  WebFontFormat,
} from "../model/types";
import { inDesktopShell, invoke } from "./transport";

export function loadLibrary(): Promise<LibrarySnapshot> {
  if (!inDesktopShell()) return Promise.resolve(emptySnapshot());
  return invoke<LibrarySnapshot>("load_library").then(sharedSnapshot);
}

export function rescanLibrary(): Promise<LibrarySnapshot> {
  if (!inDesktopShell()) return Promise.resolve(emptySnapshot());
  return invoke<LibrarySnapshot>("rescan_library").then(sharedSnapshot);
}

export function setFontsActive(fontIds: string[], active: boolean): Promise<ActivationReport> {
  return invoke<ActivationReport>("set_fonts_active", { fontIds, active }).then(sharedSnapshot);
}

/** The raw bytes of one face (not JSON). */
export function readFontFace(fontId: string): Promise<Uint8Array> {
  return invoke<Uint8Array>("read_font_face", { fontId });
}

/** One face cut down to the glyphs of a short text (1 to 256 characters), as raw bytes. */
export function readFontFaceSubset(fontId: string, text: string): Promise<Uint8Array> {
  return invoke<Uint8Array>("read_font_face_subset", { fontId, text });
}

export function createCollection(name: string, fontIds: string[] = []): Promise<Collection> {
  return invoke<Collection>("create_collection", { name, fontIds });
}

export function renameCollection(id: string, name: string): Promise<Collection[]> {
  return invoke<Collection[]>("rename_collection", { id, name });
}

export function deleteCollection(id: string): Promise<Collection[]> {
  return invoke<Collection[]>("delete_collection", { id });
}

export function addFontsToCollection(id: string, fontIds: string[]): Promise<Collection[]> {
  return invoke<Collection[]>("add_fonts_to_collection", { id, fontIds });
}

export function removeFontsFromCollection(id: string, fontIds: string[]): Promise<Collection[]> {
  return invoke<Collection[]>("remove_fonts_from_collection", { id, fontIds });
}

export function createSmartCollection(name: string, matchAll: boolean, rules: SmartRule[]): Promise<SmartCollection> {
  return invoke<SmartCollection>("create_smart_collection", { name, matchAll, rules });
}

export function updateSmartCollection(collection: SmartCollection): Promise<SmartCollection[]> {
  return invoke<SmartCollection[]>("update_smart_collection", { collection });
}

export function deleteSmartCollection(id: string): Promise<SmartCollection[]> {
  return invoke<SmartCollection[]>("delete_smart_collection", { id });
}

export function getGoogleFonts(forceRefresh = false, cachedOnly = false): Promise<GoogleCatalog> {
  if (!inDesktopShell()) return Promise.resolve({ entries: [], is_stale: false });
  return invoke<GoogleCatalog>("get_google_fonts", { forceRefresh, cachedOnly });
}

export function installGoogleFont(family: string, format: InstallFormat | string = "variable"): Promise<InstallResult> {
  return invoke<InstallResult>("install_google_font", { family, format }).then(sharedInstallResult);
}

export function uninstallGoogleFont(family: string): Promise<LibrarySnapshot> {
  return invoke<LibrarySnapshot>("uninstall_google_font", { family }).then(sharedSnapshot);
}

export function addWatchedFolder(path: string): Promise<LibrarySnapshot> {
  return invoke<LibrarySnapshot>("vaq_add_watched_folder", { path }).then(sharedSnapshot);
}

export function removeWatchedFolder(path: string): Promise<LibrarySnapshot> {
  return invoke<LibrarySnapshot>("vaq_remove_watched_folder", { path }).then(sharedSnapshot);
}

export function webExport(fontIds: string[], preset: CharsetPreset, format: WebFontFormat): Promise<WebExport> {
  return invoke<WebExport>("vaq_web_export", { fontIds, preset, format });
}

export function previewRule(rule: DeactivationRule): Promise<RulePreview> {
  return invoke<RulePreview>("vaq_preview_rule", { rule });
}

export function applyRule(rule: DeactivationRule): Promise<ActivationReport> {
  return invoke<ActivationReport>("vaq_apply_rule", { rule }).then(sharedSnapshot);
}

/**
 * Writes the CSV report; an empty `fontIds` means every face that is not
 * system-protected. Answers the rows written and the protected faces left out.
 */
export function exportReport(fontIds: string[], path: string): Promise<ReportWritten> {
  return invoke<ReportWritten>("vaq_export_report", { fontIds, path });
}
