// Face records come from JSON, and the parser gives every face its own copy
// of each text and list, however many faces hold the same one: the license,
// designer, version and sample text of a foundry's faces, style names,
// sources, script lists and axes. `shareFaceTexts` hands every face the
// first equal value met instead, so a library of thousands of faces keeps
// each such value once. Records are changed in place: they come fresh from
// the parser and are only ever read after this.
import type { ActivationReport, Font, InstallResult, LibrarySnapshot } from "./types";

/** The text fields many faces hold alike (family and path: the faces of one family or one collection file). */
const sharedTextFields = ["family", "path", "style", "version", "designer", "license", "sample_text", "source"] as const;

/** The list fields, shared when their JSON is equal. */
const sharedListFields = ["scripts", "axes"] as const;

/** Gives the faces one copy of each equal text and list; answers the same array. */
export function shareFaceTexts(fonts: Font[]): Font[] {
  if (!Array.isArray(fonts)) return fonts;
  const texts = new Map<string, string>();
  const lists = new Map<string, unknown[]>();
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
    for (const field of sharedListFields) {
      const value = record[field];
      if (!Array.isArray(value)) continue;
      // The field's name in the key keeps a script list and an axis list apart.
      const key = `${field}:${JSON.stringify(value)}`;
      const kept = lists.get(key);
      if (kept === undefined) lists.set(key, value);
      else record[field] = kept;
    }
  }
  return fonts;
}

/** A snapshot with its faces' texts shared; the same object. */
export function sharedSnapshot<T extends Pick<LibrarySnapshot, "fonts">>(snapshot: T): T {
  if (snapshot !== null && typeof snapshot === "object") shareFaceTexts(snapshot.fonts);
  return snapshot;
}

/** An activation report with its faces' texts shared; the same object. */
export function sharedReport(report: ActivationReport): ActivationReport {
  return sharedSnapshot(report);
}

/** An install result with its snapshot's texts shared; the same object. */
export function sharedInstallResult(result: InstallResult): InstallResult {
  if (result !== null && typeof result === "object") sharedSnapshot(result.snapshot);
  return result;
}
