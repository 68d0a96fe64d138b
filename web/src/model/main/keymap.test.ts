import { describe, expect, it } from "vitest";
import { decideKey, keyPressOf, targetKindOf, type KeyContext, type TargetKind } from "./keymap";

const ctx: KeyContext = {
  inCatalog: false,
  viewMode: "grid",
  hasSelectedFamilies: true,
  hasCatalogSelection: false,
  hasCurrentCollection: true,
  modalOpen: false,
};

interface Press {
  key: string;
  code?: string;
  ctrl?: boolean;
  meta?: boolean;
  alt?: boolean;
  shift?: boolean;
  target?: TargetKind;
}
const decide = (p: Press, over: Partial<KeyContext> = {}) =>
  decideKey(
    keyPressOf(
      { key: p.key, code: p.code ?? "", ctrlKey: !!p.ctrl, metaKey: !!p.meta, altKey: !!p.alt, shiftKey: !!p.shift },
      p.target ?? "other",
    ),
    { ...ctx, ...over },
  );
const kind = (p: Press, over: Partial<KeyContext> = {}) => decide(p, over)?.command.kind ?? null;

describe("the key map", () => {
  it.each<[Press, Partial<KeyContext>, string | null]>([
    [{ key: "f", ctrl: true }, {}, "focus-search"],
    [{ key: "k", ctrl: true, target: "editable" }, {}, "focus-search"],
    [{ key: "F", ctrl: true, shift: true }, {}, null],
    [{ key: "s", ctrl: true, meta: true }, {}, "toggle-sidebar"],
    [{ key: "S", ctrl: true, alt: true, shift: true }, {}, "toggle-sidebar"],
    [{ key: "S", ctrl: true, shift: true }, {}, "toggle-sidebar"],
    [{ key: "s", ctrl: true }, {}, null],
    [{ key: "2", ctrl: true }, {}, "view-mode"],
    [{ key: "i", ctrl: true }, {}, "toggle-inspector"],
    [{ key: "r", ctrl: true, target: "editable" }, {}, "refresh"],
    [{ key: "R", ctrl: true, shift: true }, {}, null],
    [{ key: "ñ", code: "KeyN", ctrl: true, alt: true }, {}, "new-smart-collection"],
    [{ key: "n", ctrl: true, target: "editable" }, {}, "new-collection"],
    [{ key: "N", ctrl: true, shift: true }, {}, null],
    [{ key: "a", ctrl: true }, {}, "select-all"],
    [{ key: "a", ctrl: true }, { inCatalog: true }, null],
    [{ key: "a", ctrl: true, target: "editable" }, {}, null],
    [{ key: "ArrowDown" }, {}, "move"],
    [{ key: "ArrowDown", target: "editable" }, {}, null],
    [{ key: "ArrowDown", target: "range" }, {}, null],
    [{ key: "ArrowLeft", target: "radio" }, {}, null],
    [{ key: "ArrowDown", target: "button" }, {}, "move"],
    [{ key: " " }, {}, "toggle-activation"],
    [{ key: " " }, { inCatalog: true }, null],
    [{ key: " " }, { hasSelectedFamilies: false }, null],
    [{ key: " ", target: "button" }, {}, null],
    [{ key: " ", target: "radio" }, {}, null],
    [{ key: "Enter" }, {}, "show-inspector"],
    [{ key: "Enter" }, { hasSelectedFamilies: false }, null],
    [{ key: "Enter" }, { hasSelectedFamilies: false, hasCatalogSelection: true }, "show-inspector"],
    [{ key: "Enter", target: "button" }, {}, null],
    [{ key: "Backspace" }, {}, "remove-from-collection"],
    [{ key: "Delete" }, { hasCurrentCollection: false }, null],
    [{ key: "Backspace", target: "editable" }, {}, null],
    [{ key: "Escape" }, {}, "clear-selection"],
    [{ key: "Escape", target: "button" }, {}, "clear-selection"],
    [{ key: "Escape", target: "editable" }, {}, null],
    [{ key: "x" }, {}, null],
    // Down from the search field enters the results; its other keys stay with it.
    [{ key: "ArrowDown", target: "search" }, {}, "enter-results"],
    [{ key: "ArrowDown", target: "search" }, { inCatalog: true, hasSelectedFamilies: false }, "enter-results"],
    [{ key: "ArrowDown", shift: true, target: "search" }, {}, null],
    [{ key: "ArrowUp", target: "search" }, {}, null],
    [{ key: " ", target: "search" }, {}, null],
    [{ key: "f", ctrl: true, target: "search" }, {}, "focus-search"],
    // In the results the family keys act on the selection, even from a control inside an item.
    [{ key: " ", target: "results" }, {}, "toggle-activation"],
    [{ key: "Enter", target: "results" }, {}, "show-inspector"],
    [{ key: "ArrowRight", target: "results" }, {}, "move"],
    [{ key: "a", ctrl: true, target: "results" }, {}, "select-all"],
    [{ key: "Delete", target: "results" }, {}, "remove-from-collection"],
    [{ key: "Escape", target: "results" }, {}, "clear-selection"],
    // The Menu key and Shift+F10 open the menu of the selection (the catalogue's entry there).
    [{ key: "ContextMenu", target: "results" }, {}, "context-menu"],
    [{ key: "F10", shift: true, target: "results" }, {}, "context-menu"],
    [{ key: "ContextMenu" }, {}, "context-menu"],
    [{ key: "ContextMenu", target: "results" }, { hasSelectedFamilies: false }, null],
    [{ key: "ContextMenu", target: "results" }, { inCatalog: true, hasSelectedFamilies: false, hasCatalogSelection: true }, "context-menu"],
    [{ key: "ContextMenu", target: "results" }, { inCatalog: true, hasCatalogSelection: false }, null],
    [{ key: "F10", target: "results" }, {}, null],
    [{ key: "F10", shift: true, ctrl: true, target: "results" }, {}, null],
    [{ key: "ContextMenu", shift: true, target: "results" }, {}, null],
    // Elsewhere a control keeps them for its own menu.
    [{ key: "ContextMenu", target: "button" }, {}, null],
    [{ key: "F10", shift: true, target: "editable" }, {}, null],
    [{ key: "ContextMenu", target: "search" }, {}, null],
  ])("%o in %o gives %s", (press, over, expected) => expect(kind(press, over)).toBe(expected));

  it.each<Press>([{ key: " " }, { key: "Backspace" }, { key: "f", ctrl: true }, { key: "n", ctrl: true }, { key: "Escape" }, { key: "ArrowDown" }])(
    "is off while the sheet is open: %o",
    (press) => expect(decide(press, { modalOpen: true })).toBeNull(),
  );

  it("suppresses the default of every key but Escape", () => {
    expect(decide({ key: " " })?.preventDefault).toBe(true);
    expect(decide({ key: "Escape" })?.preventDefault).toBe(false);
  });

  it("moves by the view mode", () => {
    expect(decide({ key: "ArrowUp" }, { viewMode: "list" })?.command).toEqual({ kind: "move", direction: "previous" });
    expect(decide({ key: "ArrowUp" })?.command).toEqual({ kind: "move", direction: "up" });
  });
});

describe("targets", () => {
  it.each<[object | null, TargetKind]>([
    [null, "other"],
    [{ tagName: "DIV" }, "other"],
    [{ tagName: "DIV", role: "option" }, "other"],
    [{ tagName: "INPUT", type: "text" }, "editable"],
    [{ tagName: "INPUT", type: "search" }, "editable"],
    [{ tagName: "INPUT", type: "checkbox" }, "editable"],
    [{ tagName: "INPUT", type: "range" }, "range"],
    [{ tagName: "INPUT", type: "radio" }, "radio"],
    [{ tagName: "INPUT", type: "submit" }, "button"],
    [{ tagName: "TEXTAREA" }, "editable"],
    [{ tagName: "SELECT" }, "editable"],
    [{ tagName: "DIV", isContentEditable: true }, "editable"],
    [{ tagName: "BUTTON" }, "button"],
    [{ tagName: "BUTTON", role: "switch" }, "button"],
    [{ tagName: "BUTTON", role: "radio" }, "radio"],
    [{ tagName: "DIV", role: "slider" }, "range"],
    [{ tagName: "DIV", role: "listbox", inResults: true }, "results"],
    [{ tagName: "BUTTON", role: "switch", inResults: true }, "results"],
    [{ tagName: "INPUT", type: "search", isSearch: true }, "search"],
    [{ tagName: "INPUT", type: "search", isSearch: false }, "editable"],
  ])("%o is %s", (el, k) => expect(targetKindOf(el as never)).toBe(k));
});
