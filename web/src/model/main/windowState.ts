// The main window's own state beyond its preferences, and the pure steps that
// change it: each takes the current value and an answer or a gesture and
// gives the next value, so the hooks that call the backend only apply them.
import type { Collection, FamilyGroup, Font, GoogleFontEntry, LibrarySnapshot, SmartCollection } from "./deps";
import type { SelectionState } from "./selection";
import { shortcuts, withShortcut } from "./shortcuts";

/** A new smart collection has no id yet. */
export type SmartDraft = SmartCollection | Omit<SmartCollection, "id">;

export const noSelection: SelectionState = { selection: new Set(), anchor: null, focused: null };

/** The draft the sheet opens with for a new smart collection. */
export function newSmartDraft(): SmartDraft {
  return { name: "Untitled Smart Collection", match_all: true, rules: [] };
}

export const newCollectionName = "Untitled Collection";

// --- Selection ---------------------------------------------------------------

/** Only this family selected, focused and the anchor of the next Shift-click. */
export function selectOnly(key: string): SelectionState {
  return { selection: new Set([key]), anchor: key, focused: key };
}

/** The selection emptied; the focused family (the inspector's) stays. */
export function clearSelection(state: SelectionState): SelectionState {
  return state.selection.size === 0 ? state : { ...state, selection: new Set() };
}

export function selectAll(state: SelectionState, families: readonly FamilyGroup[]): SelectionState {
  return { ...state, selection: new Set(families.map((f) => f.key)) };
}

export function focusFamily(state: SelectionState, key: string): SelectionState {
  return { ...state, focused: key };
}

// --- Library answers -----------------------------------------------------------

export function withCollections(snapshot: LibrarySnapshot, collections: Collection[]): LibrarySnapshot {
  return { ...snapshot, collections };
}

export function withCollectionAdded(snapshot: LibrarySnapshot, created: Collection): LibrarySnapshot {
  return { ...snapshot, collections: [...snapshot.collections, created] };
}

export function withSmartCollections(snapshot: LibrarySnapshot, smart: SmartCollection[]): LibrarySnapshot {
  return { ...snapshot, smart_collections: smart };
}

export function withSmartCollectionAdded(snapshot: LibrarySnapshot, created: SmartCollection): LibrarySnapshot {
  return { ...snapshot, smart_collections: [...snapshot.smart_collections, created] };
}

/** A rename is sent only when it changes a collection that is still there. */
export function renameIsNeeded(collections: readonly Collection[], id: string, text: string | null): text is string {
  const collection = collections.find((c) => c.id === id);
  return text !== null && text !== "" && collection !== undefined && text.trim() !== collection.name;
}

export function collectionName(collections: readonly Collection[], id: string): string {
  return collections.find((c) => c.id === id)?.name ?? "";
}

/** The faces a collection holds. */
export function collectionMembers(fonts: readonly Font[], collection: Collection): Font[] {
  const members = new Set(collection.font_ids);
  return fonts.filter((f) => members.has(f.id));
}

// --- Questions -----------------------------------------------------------------

export interface Question {
  message: string;
  title: string;
  button: string;
}

export function deleteCollectionQuestion(collection: Collection): Question {
  return {
    message: `Delete the collection “${collection.name}”?\n\nThe fonts stay installed.`,
    title: "Delete Collection",
    button: "Delete",
  };
}

export function deleteSmartCollectionQuestion(smart: SmartCollection): Question {
  return {
    message: `Delete the smart collection “${smart.name}”?\n\nNo fonts are affected.`,
    title: "Delete Smart Collection",
    button: "Delete",
  };
}

/** A family another copy of the program installed keeps its files; it is only turned off here. */
export function removeGoogleFontQuestion(family: string, installedElsewhere: boolean): Question {
  return installedElsewhere
    ? {
        message: `“${family}” was installed by your other Lumvex app, so its files stay there. Turn it off on this computer?`,
        title: "Turn Off Google Font",
        button: "Turn Off",
      }
    : { message: `Remove “${family}” from this computer?`, title: "Remove Google Font", button: "Remove" };
}

// --- Catalogue -----------------------------------------------------------------

const specimenBase = "https://fonts.google.com/specimen/";
export const specimenUrl = (family: string) => specimenBase + encodeURIComponent(family).replace(/%20/g, "+");

/** The families with an install or removal under way, with one more or one fewer. */
export function withInstalling(current: ReadonlySet<string>, family: string, on: boolean): ReadonlySet<string> {
  const next = new Set(current);
  if (on) next.add(family);
  else next.delete(family);
  return next;
}

export function installedElsewhere(entries: readonly GoogleFontEntry[], family: string): boolean {
  return entries.some((e) => e.family === family && e.installed_elsewhere);
}

export function entriesAfterInstall(entries: readonly GoogleFontEntry[], family: string): GoogleFontEntry[] {
  return entries.map((e) => (e.family === family ? { ...e, is_installed: true, in_library: true } : e));
}

/**
 * The catalogue after a family was removed or turned off. `next` is the
 * library that answered: a family turned off that another copy installed is
 * still installed (there) while any of its faces is still in the library.
 */
export function entriesAfterRemoval(
  entries: readonly GoogleFontEntry[],
  family: string,
  elsewhere: boolean,
  next: LibrarySnapshot,
): GoogleFontEntry[] {
  const lower = family.toLowerCase();
  const present = next.fonts.some((f) => f.family.toLowerCase() === lower);
  return entries.map((e) =>
    e.family !== family
      ? e
      : elsewhere
        ? { ...e, is_installed: present, installed_elsewhere: present, in_library: present }
        : { ...e, is_installed: false, in_library: present },
  );
}

// --- Drawing -------------------------------------------------------------------

/** The preview size slider's value, whatever storage held. */
export function previewSizeOf(size: unknown): number {
  return typeof size === "number" && Number.isFinite(size) ? Math.min(100, Math.max(0, size)) : 25;
}

export function previewTextOf(text: unknown): string {
  return typeof text === "string" ? text : "";
}

export function refreshLabel(inCatalog: boolean): string {
  return withShortcut(inCatalog ? "Refresh Catalog" : "Rescan Fonts", shortcuts.refresh);
}
