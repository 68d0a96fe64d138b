// The main window's key map: one key press in, at most one command out.
// ⌘ is the primary modifier: Command on macOS, Ctrl on Linux.
import type { Direction } from "./selection";
import { arrowDirection } from "./selection";

/**
 * What kind of element the key press comes from:
 * - "editable": a text field, text area, selection list or content-editable
 *   element (and every other input: check boxes, colour wells and so on);
 * - "button": a button or a switch, which acts on Space and Enter itself;
 * - "range": a slider, which moves on the arrow keys (and Home, End, Page keys);
 * - "radio": a radio button or group member, which moves on the arrow keys
 *   and chooses on Space;
 * - "search": the toolbar's search field, editable but for Down, which
 *   enters the results;
 * - "results": the results list, one of its items or a control inside an
 *   item: the family keys act on the selection there, whatever has the focus;
 * - "other": anything else (the content area around the results, the page body).
 */
export type TargetKind = "editable" | "search" | "button" | "range" | "radio" | "results" | "other";

export interface KeyPress {
  key: string;
  code: string;
  /** ⌘ (Ctrl here). */
  primary: boolean;
  /** The second modifier of ⌃⌘ chords. */
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  target: TargetKind;
}

export interface KeyContext {
  inCatalog: boolean;
  viewMode: string;
  hasSelectedFamilies: boolean;
  hasCatalogSelection: boolean;
  hasCurrentCollection: boolean;
  /** The smart-collection sheet is open: the window's keys are off. */
  modalOpen: boolean;
}

export type KeyCommand =
  | { kind: "focus-search" }
  | { kind: "toggle-sidebar" }
  | { kind: "view-mode"; mode: "grid" | "strips" | "list" }
  | { kind: "toggle-inspector" }
  | { kind: "refresh" }
  | { kind: "new-smart-collection" }
  | { kind: "new-collection" }
  | { kind: "select-all" }
  | { kind: "move"; direction: Direction }
  | { kind: "toggle-activation" }
  | { kind: "show-inspector" }
  | { kind: "remove-from-collection" }
  | { kind: "clear-selection" }
  | { kind: "enter-results" }
  | { kind: "context-menu" };

export interface KeyDecision {
  command: KeyCommand;
  /** Whether the key's default action is to be suppressed. */
  preventDefault: boolean;
}

/** The keys that ask for the context menu of what has the focus: the Menu key and Shift+F10. */
function isMenuKey(press: KeyPress): boolean {
  if (press.primary || press.alt) return false;
  return (press.key === "ContextMenu" && !press.shift) || (press.key === "F10" && press.shift);
}

/**
 * Whether the element that has the key press handles this key itself. A
 * control outside the results keeps the menu keys too: its own context menu
 * (a sidebar row's) opens from them.
 */
function targetOwnsKey(target: TargetKind, press: KeyPress): boolean {
  const key = press.key;
  if (target !== "results" && target !== "other" && isMenuKey(press)) return true;
  switch (target) {
    case "editable":
    case "search":
      return true;
    case "button":
      return key === " " || key === "Enter";
    case "range":
      return key.startsWith("Arrow") || key === "Home" || key === "End" || key === "PageUp" || key === "PageDown";
    case "radio":
      return key.startsWith("Arrow") || key === " ";
    default:
      return false;
  }
}

export function decideKey(press: KeyPress, ctx: KeyContext): KeyDecision | null {
  if (ctx.modalOpen) return null;
  const act = (command: KeyCommand): KeyDecision => ({ command, preventDefault: true });
  const k = press.key;

  if (press.primary) {
    if (k === "f" || k === "k") return act({ kind: "focus-search" });
    if ((press.ctrl || press.shift) && (k === "s" || k === "S")) return act({ kind: "toggle-sidebar" });
    if (k === "1") return act({ kind: "view-mode", mode: "grid" });
    if (k === "2") return act({ kind: "view-mode", mode: "strips" });
    if (k === "3") return act({ kind: "view-mode", mode: "list" });
    if (k === "i") return act({ kind: "toggle-inspector" });
    if (k === "r") return act({ kind: "refresh" });
    if (press.alt && press.code === "KeyN") return act({ kind: "new-smart-collection" });
    if (k === "n" && !press.shift) return act({ kind: "new-collection" });
  }

  // Down from the search field goes on to its results.
  if (press.target === "search" && k === "ArrowDown" && !press.primary && !press.alt && !press.shift)
    return act({ kind: "enter-results" });

  if (targetOwnsKey(press.target, press)) return null;

  if (press.primary && k === "a" && !ctx.inCatalog) return act({ kind: "select-all" });
  const direction = arrowDirection(k, ctx.viewMode);
  if (direction && !press.primary && !press.alt) return act({ kind: "move", direction });
  if (k === " " && !ctx.inCatalog && ctx.hasSelectedFamilies) return act({ kind: "toggle-activation" });
  if (k === "Enter" && (ctx.hasSelectedFamilies || ctx.hasCatalogSelection)) return act({ kind: "show-inspector" });
  if ((k === "Backspace" || k === "Delete") && ctx.hasCurrentCollection && ctx.hasSelectedFamilies)
    return act({ kind: "remove-from-collection" });
  if (k === "Escape") return { command: { kind: "clear-selection" }, preventDefault: false };
  if (isMenuKey(press) && (ctx.inCatalog ? ctx.hasCatalogSelection : ctx.hasSelectedFamilies)) return act({ kind: "context-menu" });
  return null;
}

export interface KeyEventLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/**
 * Reads a browser key event. Ctrl is ⌘. ⌃⌘S needs a second modifier besides
 * Ctrl: Super, or Alt on keyboards or desktops that keep Super to themselves,
 * so ⌃⌘S is Ctrl+Super+S or Ctrl+Alt+S here; the key map also takes
 * Ctrl+Shift+S, the chord the tooltips name.
 */
export function keyPressOf(event: KeyEventLike, target: TargetKind): KeyPress {
  return {
    key: event.key,
    code: event.code,
    primary: event.ctrlKey,
    ctrl: event.metaKey || event.altKey,
    alt: event.altKey,
    shift: event.shiftKey,
    target,
  };
}

export interface TargetLike {
  tagName: string;
  type?: string;
  isContentEditable?: boolean;
  role?: string | null;
  /** The results list itself, one of its items or anything inside an item. */
  inResults?: boolean;
  /** The toolbar's search field. */
  isSearch?: boolean;
}

/** Classifies the element a key press came from. */
export function targetKindOf(el: TargetLike | null): TargetKind {
  if (!el) return "other";
  if (el.inResults) return "results";
  if (el.isSearch) return "search";
  const tag = el.tagName.toUpperCase();
  const role = el.role ?? "";
  if (el.isContentEditable || tag === "TEXTAREA" || tag === "SELECT") return "editable";
  if (tag === "INPUT") {
    const type = (el.type ?? "text").toLowerCase();
    if (type === "range") return "range";
    if (type === "radio") return "radio";
    if (type === "button" || type === "submit" || type === "reset") return "button";
    return "editable";
  }
  if (role === "slider" || role === "spinbutton") return "range";
  if (role === "radio" || role === "menuitemradio") return "radio";
  if (role === "textbox" || role === "combobox" || role === "searchbox") return "editable";
  if (tag === "BUTTON" || role === "button" || role === "switch" || role === "checkbox" || tag === "A") return "button";
  return "other";
}
