// Selection gestures on library families and the choice of the next item for
// the arrow keys, from the items' boxes.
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

export interface ItemBox {
  key: string;
  top: number;
  left: number;
}

/**
 * The index of the item that an arrow key moves to, given every rendered item
 * in document order; -1 when there is none.
 */
export function pickTarget(items: readonly ItemBox[], currentKey: string | null, direction: Direction): number {
  if (items.length === 0) return -1;
  const current = currentKey === null ? -1 : items.findIndex((i) => i.key === currentKey);
  if (current < 0) return 0;
  if (direction === "previous") return Math.max(0, current - 1);
  if (direction === "next") return Math.min(items.length - 1, current + 1);
  const here = items[current]!;
  let best = current;
  let bestScore = Infinity;
  items.forEach((item, index) => {
    const d = direction === "down" ? item.top - here.top : here.top - item.top;
    if (d <= 4) return;
    const score = d * 4 + Math.abs(item.left - here.left);
    if (score < bestScore) {
      bestScore = score;
      best = index;
    }
  });
  return best;
}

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
