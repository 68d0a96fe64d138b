// The page's family record, built anew from whatever faces are at hand.
import type { Font } from "./types";

export type FamilyStatus = "active" | "inactive" | "partial";

export interface FamilyGroup {
  key: string;
  name: string;
  fonts: Font[];
  rep: Font;
  activeCount: number;
  status: FamilyStatus;
  isProtected: boolean;
  isVariable: boolean;
  isMonospaced: boolean;
  sources: string[];
  scripts: string[];
}

/** The minimal comparison groupFamilies needs: a locale collator, or a stand-in in tests. */
export interface NameComparer {
  compare(a: string, b: string): number;
}

/** A family's key: its name lower-cased, locale-independent, nothing else changed. */
export function familyKey(family: string): string {
  return family.toLowerCase();
}

/** Lower is more representative: close to weight 400, normal width, upright, named Regular. */
export function representativeScore(face: Pick<Font, "weight" | "width" | "is_italic" | "style">): number {
  return (
    Math.abs(face.weight - 400) +
    Math.abs(face.width - 5) * 50 +
    (face.is_italic ? 1000 : 0) -
    (face.style.toLowerCase() === "regular" ? 1 : 0)
  );
}

/** The user's locale at base strength: case and accents compare equal, digits as characters. */
export function defaultNameComparer(): NameComparer {
  return new Intl.Collator(undefined, { sensitivity: "base" });
}

function distinctInOrder(values: Iterable<string>): string[] {
  return [...new Set(values)];
}

/** One copy of each equal list of a grouping (a library's families mostly list the same few). */
type ListTable = Map<string, string[]>;

function sharedList(table: ListTable, list: string[]): string[] {
  const key = JSON.stringify(list);
  const kept = table.get(key);
  if (kept) return kept;
  table.set(key, list);
  return list;
}

/** The scripts of the faces, each once in order met; the faces' own list when they all hold that one. */
function familyScripts(fonts: readonly Font[], table: ListTable): string[] {
  const first = fonts[0]!.scripts ?? [];
  if (fonts.every((face) => (face.scripts ?? []) === first)) return sharedList(table, first);
  return sharedList(table, distinctInOrder(fonts.flatMap((face) => face.scripts ?? [])));
}

function buildGroup(key: string, fonts: Font[], table: ListTable): FamilyGroup {
  let rep = fonts[0]!;
  let best = representativeScore(rep);
  for (const face of fonts) {
    const score = representativeScore(face);
    if (score < best) {
      rep = face;
      best = score;
    }
  }
  const activeCount = fonts.filter((face) => face.is_active).length;
  return {
    key,
    name: rep.family,
    fonts,
    rep,
    activeCount,
    status: activeCount === fonts.length ? "active" : activeCount === 0 ? "inactive" : "partial",
    isProtected: fonts.every((face) => face.is_system_protected),
    isVariable: fonts.some((face) => face.is_variable),
    isMonospaced: fonts.every((face) => face.is_monospaced),
    sources: sharedList(table, distinctInOrder(fonts.map((face) => face.source))),
    scripts: familyScripts(fonts, table),
  };
}

/**
 * Groups faces by family key (faces in input order), picks each group's
 * representative and sorts the groups by name, stably, with `comparer`.
 */
export function groupFamilies(fonts: readonly Font[], comparer: NameComparer = defaultNameComparer()): FamilyGroup[] {
  const byKey = new Map<string, Font[]>();
  for (const face of fonts) {
    const key = familyKey(face.family);
    const members = byKey.get(key);
    if (members) members.push(face);
    else byKey.set(key, [face]);
  }
  // Equal source and script lists are kept once: the records only read them.
  const lists: ListTable = new Map();
  const groups = [...byKey].map(([key, members]) => buildGroup(key, members, lists));
  // Array.prototype.sort is stable, so equal names keep their first faces' order.
  return groups.sort((a, b) => comparer.compare(a.name, b.name));
}
