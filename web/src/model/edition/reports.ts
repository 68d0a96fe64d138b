// The font report view's values: the collection chosen, the file name that
// the save dialog proposes, and the face ids that the report is asked for.
import type { Collection, ReportWritten } from "../types";

export function chosenReportCollection(choice: string, collections: readonly Collection[]): Collection | undefined {
  return choice === "all" ? undefined : collections.find((c) => c.id === choice);
}

// Path separators and ":" would make the proposed name a path or an invalid
// name; control characters (C0, DEL, C1) have no place in a file name.
const unsafeInFileName = /[/:\u0000-\u001f\u007f-\u009f]/g;

/** "Client A fonts.csv"; "Lumvex fonts.csv" for every font. */
export function proposedReportFileName(collection: Collection | undefined): string {
  const base = collection ? collection.name.replace(unsafeInFileName, "-").trim() : "";
  return `${base === "" ? "Lumvex" : base} fonts.csv`;
}

/**
 * The face ids to export: none (every face that is not system-protected)
 * for all fonts, the members for a collection. An empty collection gives no
 * list at all: an empty list would ask the backend for every face.
 */
export function reportFontIds(collection: Collection | undefined): { ids: string[] } | { empty: string } {
  if (!collection) return { ids: [] };
  if (collection.font_ids.length === 0) return { empty: `“${collection.name}” has no fonts to export.` };
  return { ids: [...collection.font_ids] };
}

/** "Exported 1,200 fonts", and how many of the desktop's own fonts a report of every font left out. */
export function exportedText(report: ReportWritten, format: Intl.NumberFormat = new Intl.NumberFormat()): string {
  const text = `Exported ${format.format(report.written)} fonts`;
  const left = report.left_out;
  if (!(left > 0)) return text;
  return `${text}; left out ${format.format(left)} of the desktop’s own fonts`;
}
