// Face records come from JSON, and the parser gives every face its own copy
// of each text and list, however many faces hold the same one: the license,
// designer, version and sample text of a foundry's faces, style names,
// sources, script lists and axes. `shareFaceTexts` hands every face the
// first equal value met instead, so a library of thousands of faces keeps
// each such value once. Records are changed in place: they come fresh from
// the parser and are only ever read after this.
import type { Font, InstallResult, LibrarySnapshot } from "./types";

/** The text fields many faces hold alike (the family: the faces of one family). */
const sharedTextFields = ["family", "style", "version", "designer", "license", "sample_text", "source"] as const;

/** Lists of texts (a face's scripts) are looked up element by element, without a key text to build. */
interface ListNode {
  list?: unknown[];
  next?: Map<string, ListNode>;
}

function sharedTextList(root: ListNode, list: unknown[]): unknown[] {
  let node = root;
  for (const item of list) {
    if (typeof item !== "string") return list;
    node.next ??= new Map();
    let child = node.next.get(item);
    if (!child) node.next.set(item, (child = {}));
    node = child;
  }
  return (node.list ??= list);
}

/** Other lists (axes, which are records) by their JSON; an empty one is the one empty list. */
function sharedList(kept: Map<string, unknown[]>, list: unknown[]): unknown[] {
  const key = list.length === 0 ? "" : JSON.stringify(list);
  const found = kept.get(key);
  if (found) return found;
  kept.set(key, list);
  return list;
}

/** Gives the faces one copy of each equal text and list; answers the same array. */
export function shareFaceTexts(fonts: Font[]): Font[] {
  if (!Array.isArray(fonts)) return fonts;
  const texts = new Map<string, string>();
  const scripts: ListNode = {};
  const axes = new Map<string, unknown[]>();
  for (const face of fonts) {
    if (face === null || typeof face !== "object") continue;
    const record = face as unknown as Record<string, unknown>;
    for (const field of sharedTextFields) {
      const value = record[field];
      if (typeof value !== "string") continue;
      const kept = texts.get(value);
      if (kept === undefined) texts.set(value, value);
      else record[field] = kept;
    }
    if (Array.isArray(record.scripts)) record.scripts = sharedTextList(scripts, record.scripts);
    if (Array.isArray(record.axes)) record.axes = sharedList(axes, record.axes);
  }
  return fonts;
}

/** A snapshot (or an activation report, which holds the faces too) with its faces' texts shared; the same object. */
export function sharedSnapshot<T extends Pick<LibrarySnapshot, "fonts">>(snapshot: T): T {
  if (snapshot !== null && typeof snapshot === "object") shareFaceTexts(snapshot.fonts);
  return snapshot;
}

/** An install result with its snapshot's texts shared; the same object. */
export function sharedInstallResult(result: InstallResult): InstallResult {
  if (result !== null && typeof result === "object") sharedSnapshot(result.snapshot);
  return result;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  // Script names compare as they are; axes (records) by their JSON.
  return a.every((item, i) => item === b[i] || (typeof item === "object" && JSON.stringify(item) === JSON.stringify(b[i])));
}

function sameFace(a: Font, b: Font): boolean {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== "object" || typeof b !== "object") return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  const x = a as unknown as Record<string, unknown>;
  const y = b as unknown as Record<string, unknown>;
  return keys.every((key) => key in y && sameValue(x[key], y[key]));
}

/**
 * The faces of a new answer, each replaced by the record already held where
 * that one is equal (same id, same values): a rescan that changed nothing
 * answers the held list itself, so nothing grouped from it is built again,
 * and the new answer's records are let go.
 */
export function keptFaces(held: readonly Font[], next: Font[]): Font[] {
  if (!Array.isArray(held) || !Array.isArray(next)) return next;
  const byId = new Map<string, Font>();
  for (const face of held) if (face !== null && typeof face === "object") byId.set(face.id, face);
  let unchanged = held.length === next.length;
  const out = next.map((face, i) => {
    const old = face !== null && typeof face === "object" ? byId.get(face.id) : undefined;
    const kept = old !== undefined && sameFace(old, face) ? old : face;
    if (kept !== held[i]) unchanged = false;
    return kept;
  });
  return unchanged ? (held as Font[]) : out;
}

/** A new snapshot whose faces are the held ones wherever they are equal. */
export function withKeptFaces(held: LibrarySnapshot, next: LibrarySnapshot): LibrarySnapshot {
  if (next === null || typeof next !== "object" || held === null || typeof held !== "object") return next;
  const fonts = keptFaces(held.fonts, next.fonts);
  return fonts === next.fonts ? next : { ...next, fonts };
}
