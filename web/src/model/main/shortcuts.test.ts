import { describe, expect, it } from "vitest";
import { decideKey, keyPressOf, type KeyContext } from "./keymap";
import { shortcuts, withShortcut } from "./shortcuts";

const ctx: KeyContext = {
  inCatalog: false,
  viewMode: "grid",
  hasSelectedFamilies: false,
  hasCatalogSelection: false,
  hasCurrentCollection: false,
  modalOpen: false,
};

// The key event a user makes by pressing the chord a tooltip names.
function pressOf(chord: string) {
  const parts = chord.split("+");
  const main = parts.pop()!;
  const mods = new Set(parts);
  const shift = mods.has("Shift");
  const key = /^[A-Z]$/.test(main) ? (shift ? main : main.toLowerCase()) : main;
  const code = /^[0-9]$/.test(main) ? `Digit${main}` : `Key${main.toUpperCase()}`;
  return keyPressOf(
    { key, code, ctrlKey: mods.has("Ctrl"), metaKey: false, altKey: mods.has("Alt"), shiftKey: shift },
    "other",
  );
}

describe("tooltip shortcuts", () => {
  it.each([
    ["grid", { kind: "view-mode", mode: "grid" }],
    ["samples", { kind: "view-mode", mode: "strips" }],
    ["list", { kind: "view-mode", mode: "list" }],
    ["sidebar", { kind: "toggle-sidebar" }],
    ["info", { kind: "toggle-inspector" }],
    ["refresh", { kind: "refresh" }],
  ] as const)("the chord named for %s does what the tooltip says", (name, command) => {
    const chord = shortcuts[name];
    expect(chord).toMatch(/^(Ctrl|Alt|Shift)(\+(Ctrl|Alt|Shift))*\+[A-Z0-9]$/);
    expect(decideKey(pressOf(chord), ctx)?.command).toEqual(command);
  });

  it("writes the tooltip with its chord", () => {
    expect(withShortcut("Show Sidebar", shortcuts.sidebar)).toBe("Show Sidebar (Ctrl+Shift+S)");
  });
});
