// Selection gestures on library families and the direction of an arrow key
// (the item it moves to is the view's: see itemWindow's moveIndex).
import type { FamilyGroup } from "./deps";

export interface SelectionState {
  selection: ReadonlySet<string>;
  anchor: string | null;
  focused: string | null;
}

export interface Modifiers {
  shift: boolean;
  /** Command on macOS; Ctrl here. */
  command: boolean;
}

/**
 * A click on a listed family. A Shift-click whose anchor is no longer listed
 * (a filter or the search now hides it) has no start for its range; it acts
 * as a plain click, which gives the user a fresh anchor.
 */
export function clickFamily(
  state: SelectionState,
  listedKeys: readonly string[],
  key: string,
  mods: Modifiers,
): SelectionState {
  if (mods.shift && state.anchor !== null) {
    const from = listedKeys.indexOf(state.anchor);
    const to = listedKeys.indexOf(key);
    if (from >= 0 && to >= 0) {
      const [lo, hi] = from <= to ? [from, to] : [to, from];
      return { selection: new Set(listedKeys.slice(lo, hi + 1)), anchor: state.anchor, focused: key };
    }
    if (!mods.command) return { selection: new Set([key]), anchor: key, focused: key };
  }
  if (mods.command) {
    const next = new Set(state.selection);
    if (next.has(key)) next.delete(key);
    else next.add(key);
    return { selection: next, anchor: key, focused: key };
  }
  return { selection: new Set([key]), anchor: key, focused: key };
}

/** The families a gesture on an item acts on. */
export function familiesAt(
  key: string,
  selection: ReadonlySet<string>,
  selected: readonly FamilyGroup[],
  byKey: ReadonlyMap<string, FamilyGroup>,
): FamilyGroup[] {
  if (selection.has(key)) return [...selected];
  const whole = byKey.get(key);
  return whole ? [whole] : [];
}

export function faceIds(families: readonly FamilyGroup[]): string[] {
  return families.flatMap((f) => f.fonts.map((face) => face.id));
}

export type Direction = "previous" | "next" | "up" | "down";

export function arrowDirection(key: string, viewMode: string): Direction | null {
  const grid = viewMode === "grid";
  switch (key) {
    case "ArrowLeft":
      return "previous";
    case "ArrowRight":
      return "next";
    case "ArrowUp":
      return grid ? "up" : "previous";
    case "ArrowDown":
      return grid ? "down" : "next";
    default:
      return null;
  }
}
