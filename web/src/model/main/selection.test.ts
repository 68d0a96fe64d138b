import { describe, expect, it } from "vitest";
import { groupFamilies } from "./deps";
import { moveIndex } from "../itemWindow";
import { arrowDirection, clickFamily, familiesAt, type SelectionState } from "./selection";
import { face } from "./testing/faces";

const keys = ["a", "b", "c", "d", "e"];
const state = (selection: string[], anchor: string | null = null, focused: string | null = null): SelectionState => ({
  selection: new Set(selection),
  anchor,
  focused,
});
const plain = { shift: false, command: false };
const cmd = { shift: false, command: true };
const shift = { shift: true, command: false };

describe("clicks", () => {
  it.each<[string, SelectionState, string, typeof plain, string[], string | null]>([
    ["plain click selects alone", state(["a", "b"], "a"), "c", plain, ["c"], "c"],
    ["⌘-click adds", state(["a"], "a"), "c", cmd, ["a", "c"], "c"],
    ["⌘-click on the only one empties", state(["c"], "c"), "c", cmd, [], "c"],
    ["shift-click below the anchor", state(["b"], "b"), "d", shift, ["b", "c", "d"], "b"],
    ["shift-click above the anchor", state(["d"], "d"), "b", shift, ["b", "c", "d"], "d"],
    ["shift with ⌘ counts as shift", state(["d"], "d"), "b", { shift: true, command: true }, ["b", "c", "d"], "d"],
    ["shift without anchor is a plain click", state([]), "c", shift, ["c"], "c"],
    ["shift without anchor with ⌘ toggles", state(["a"]), "c", { shift: true, command: true }, ["a", "c"], "c"],
    ["shift whose anchor is no longer listed starts afresh", state(["zz"], "zz"), "e", shift, ["e"], "e"],
  ])("%s", (_, before, key, mods, selection, anchor) => {
    const after = clickFamily(before, keys, key, mods);
    expect([...after.selection].sort()).toEqual(selection);
    expect(after.anchor).toBe(anchor);
    expect(after.focused).toBe(key);
  });
});

describe("families a gesture acts on", () => {
  const groups = groupFamilies([face({ family: "A" }), face({ family: "A", style: "Bold" }), face({ family: "B" }), face({ family: "C" })]);
  const byKey = new Map(groups.map((g) => [g.key, g]));
  const listedA = groupFamilies([groups[0]!.fonts[1]!]);

  it("a selected key acts on the selected listed families", () =>
    expect(familiesAt("a", new Set(["a", "b"]), [listedA[0]!, groups[1]!], byKey)).toEqual([listedA[0]!, groups[1]!]));
  it("an unselected key acts on the whole family", () => expect(familiesAt("a", new Set(["b"]), [groups[1]!], byKey)).toEqual([groups[0]!]));
  it("an unknown key acts on nothing", () => expect(familiesAt("zz", new Set(), [], byKey)).toEqual([]));
});

describe("arrow movement", () => {
  // A grid of three columns with a last row of one, walked in the model's order.
  const grid = ["a", "b", "c", "d", "e", "f", "g"];
  it.each<[string | null, "previous" | "next" | "up" | "down", string]>([
    [null, "down", "a"],
    ["zz", "previous", "a"],
    ["a", "previous", "a"],
    ["b", "previous", "a"],
    ["g", "next", "g"],
    ["b", "down", "e"],
    ["e", "up", "b"],
    ["a", "up", "a"],
    ["g", "down", "g"],
    ["f", "down", "g"],
    ["c", "down", "f"],
  ])("from %s %s goes to %s", (from, dir, to) => expect(grid[moveIndex(from === null ? -1 : grid.indexOf(from), dir, grid.length, 3)]).toBe(to));

  it.each([
    ["ArrowUp", "grid", "up"],
    ["ArrowDown", "grid", "down"],
    ["ArrowUp", "list", "previous"],
    ["ArrowDown", "strips", "next"],
    ["ArrowLeft", "grid", "previous"],
    ["ArrowRight", "list", "next"],
    ["x", "grid", null],
  ])("%s in %s is %s", (key, mode, dir) => expect(arrowDirection(key, mode)).toBe(dir));
});
