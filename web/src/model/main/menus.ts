// The entries of the main window's native context menus, built from the
// window's state; the actions are closures the window hands in.
import type { Collection, FamilyGroup, GoogleFontEntry, SmartCollection } from "./deps";
import type { GoogleFilters, LibraryFilters } from "./sections";

export type MenuAction = () => void;

export interface MenuItemEntry {
  label: string;
  enabled?: boolean;
  checked?: boolean;
  action?: MenuAction;
  items?: MenuEntry[];
  accelerator?: string;
}

export type MenuEntry = "separator" | MenuItemEntry;

export interface FamilyMenuInputs {
  families: readonly FamilyGroup[];
  collections: readonly Collection[];
  currentCollection?: Collection;
}

export interface FamilyMenuActions {
  setActive: (families: readonly FamilyGroup[], target: "activate" | "deactivate") => void;
  addToCollection: (collection: Collection, ids: string[]) => void;
  newCollection: (ids: string[]) => void;
  removeFromCollection: (collection: Collection, families: readonly FamilyGroup[]) => void;
  reveal: (path: string) => void;
  copyText: (text: string) => void;
  showInfo: () => void;
}

export function familyMenu(i: FamilyMenuInputs, a: FamilyMenuActions): MenuEntry[] {
  const families = i.families;
  const single = families.length === 1 ? families[0] : undefined;
  const ids = families.flatMap((f) => f.fonts.map((face) => face.id));
  const deactivate = families.length > 0 && families.every((f) => f.status === "active");
  const verb = deactivate ? "Deactivate" : "Activate";
  const what = single ? `“${single.name}”` : `${families.length} Families`;
  const submenu: MenuEntry[] = i.collections.map((c) => ({ label: c.name, action: () => a.addToCollection(c, ids) }));
  if (i.collections.length > 0) submenu.push("separator");
  submenu.push({ label: "New Collection with Selection", action: () => a.newCollection(ids) });

  const entries: MenuEntry[] = [
    {
      label: `${verb} ${what}`,
      enabled: families.some((f) => !f.isProtected),
      action: () => a.setActive(families, deactivate ? "deactivate" : "activate"),
    },
    "separator",
    { label: "Add to Collection", items: submenu },
  ];
  const current = i.currentCollection;
  if (current)
    entries.push({ label: `Remove from “${current.name}”`, action: () => a.removeFromCollection(current, families) });
  entries.push("separator");
  if (single) {
    entries.push({ label: "Show in File Manager", action: () => a.reveal(single.rep.path) });
    entries.push({ label: "Copy Family Name", action: () => a.copyText(single.name) });
    const ps = single.rep.postscript_name;
    if (ps) entries.push({ label: "Copy PostScript Name", action: () => a.copyText(ps) });
  }
  entries.push({ label: "Show Info", action: a.showInfo });
  return entries;
}

export interface CollectionMenuActions {
  rename: () => void;
  setActive: (families: readonly FamilyGroup[], target: "activate" | "deactivate") => void;
  remove: () => void;
}

export function collectionMenu(families: readonly FamilyGroup[], a: CollectionMenuActions): MenuEntry[] {
  const any = families.length > 0;
  return [
    { label: "Rename", action: a.rename },
    "separator",
    { label: "Activate All Fonts", enabled: any, action: () => a.setActive(families, "activate") },
    { label: "Deactivate All Fonts", enabled: any, action: () => a.setActive(families, "deactivate") },
    "separator",
    { label: "Delete Collection…", action: a.remove },
  ];
}

export function smartCollectionMenu(_smart: SmartCollection, edit: MenuAction, remove: MenuAction): MenuEntry[] {
  return [{ label: "Edit Smart Collection…", action: edit }, "separator", { label: "Delete Smart Collection…", action: remove }];
}

export function folderMenu(reveal: MenuAction, rescan: MenuAction, stop: MenuAction): MenuEntry[] {
  return [{ label: "Show in File Manager", action: reveal }, { label: "Rescan", action: rescan }, "separator", { label: "Stop Watching", action: stop }];
}

export interface CatalogMenuActions {
  remove: () => void;
  install: () => void;
  openSpecimen: () => void;
  copyText: (text: string) => void;
  showInfo: () => void;
}

export function catalogMenu(entry: GoogleFontEntry, installing: boolean, a: CatalogMenuActions): MenuEntry[] {
  const first: MenuEntry = entry.is_installed
    ? { label: `${entry.installed_elsewhere ? "Turn Off" : "Remove"} “${entry.family}”`, action: a.remove }
    : { label: `Install “${entry.family}”`, enabled: !installing, action: a.install };
  return [
    first,
    "separator",
    { label: "View on Google Fonts", action: a.openSpecimen },
    { label: "Copy Family Name", action: () => a.copyText(entry.family) },
    { label: "Show Info", action: a.showInfo },
  ];
}

export function libraryFilterMenu(f: LibraryFilters, set: (next: Partial<LibraryFilters>) => void, active: boolean): MenuEntry[] {
  return [
    { label: "All Fonts", checked: f.statusFilter === "all", action: () => set({ statusFilter: "all" }) },
    { label: "Active Fonts", checked: f.statusFilter === "active", action: () => set({ statusFilter: "active" }) },
    { label: "Inactive Fonts", checked: f.statusFilter === "inactive", action: () => set({ statusFilter: "inactive" }) },
    "separator",
    { label: "Variable Fonts Only", checked: f.variableOnly, action: () => set({ variableOnly: !f.variableOnly }) },
    { label: "Fixed Width Only", checked: f.monoOnly, action: () => set({ monoOnly: !f.monoOnly }) },
    "separator",
    {
      label: "Clear Filters",
      enabled: active,
      action: () => set({ statusFilter: "all", variableOnly: false, monoOnly: false }),
    },
  ];
}

export const catalogCategories = ["Sans Serif", "Serif", "Display", "Handwriting", "Monospace"] as const;

export function catalogFilterMenu(f: GoogleFilters, set: (next: GoogleFilters) => void, active: boolean): MenuEntry[] {
  return [
    { label: "All Categories", checked: f.category === "", action: () => set({ ...f, category: "" }) },
    ...catalogCategories.map((c): MenuEntry => ({ label: c, checked: f.category === c, action: () => set({ ...f, category: c }) })),
    "separator",
    { label: "Variable Fonts Only", checked: f.variableOnly, action: () => set({ ...f, variableOnly: !f.variableOnly }) },
    "separator",
    {
      label: "Clear Filters",
      enabled: active,
      action: () => set({ category: "", subset: "", variableOnly: false, sort: f.sort }),
    },
  ];
}

/** A point in the page's coordinates for a menu to pop up at. */
export interface MenuPoint {
  x: number;
  y: number;
}

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * Where a menu opened from the keyboard pops up: the centre of the part of the
 * focused item the view shows; none when the item lies wholly outside it.
 */
export function menuPointOf(item: Box, view: { width: number; height: number }): MenuPoint | undefined {
  const left = Math.max(item.left, 0);
  const top = Math.max(item.top, 0);
  const right = Math.min(item.left + item.width, view.width);
  const bottom = Math.min(item.top + item.height, view.height);
  if (!(right > left && bottom > top)) return undefined;
  return { x: Math.round((left + right) / 2), y: Math.round((top + bottom) / 2) };
}
