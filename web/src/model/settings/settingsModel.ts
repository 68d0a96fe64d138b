// The settings window's texts and decisions as plain values: the tab list,
// the Library and catalogue rows, the outcome of "Refresh Now" and whether a
// chosen folder is watched already.
import type { GoogleCatalog, LibrarySnapshot } from "../types";
import { failedRefreshText, staleRefreshText } from "../main/catalogRequests";

export interface StatusMessage {
  text: string;
  error: boolean;
}

export const builtInTabIds = ["general", "library", "google"] as const;

/** The window's title: the chosen tab's label, or "Settings" when no tab has the id. */
export function windowTitle(tabs: ReadonlyArray<{ id: string; label: string }>, chosen: string): string {
  return tabs.find((t) => t.id === chosen)?.label ?? "Settings";
}

export function libraryDetail(copy: LibrarySnapshot | null, format: Intl.NumberFormat = new Intl.NumberFormat()): string {
  if (!copy) return "Loading…";
  const s = copy.summary;
  return `${format.format(s.total_families)} families · ${format.format(s.total_fonts)} styles · ${format.format(s.inactive_fonts)} inactive`;
}

/** The catalogue row: no list yet (count unknown or 0) reads "Not downloaded yet". */
export function catalogDetail(count: number | null, stale: boolean, format: Intl.NumberFormat = new Intl.NumberFormat()): string {
  if (count === null || count === 0) return "Not downloaded yet";
  return `${format.format(count)} families${stale ? " · older than a day" : ""}`;
}

/** What the tab takes from the cached-only answer when it is shown. */
export function cachedCatalogState(answer: GoogleCatalog): { count: number | null; stale: boolean } {
  const count = answer.entries?.length ?? 0;
  return count === 0 ? { count: null, stale: false } : { count, stale: answer.is_stale === true };
}

export { staleRefreshText };
export const emptyRefreshText = "Google Fonts sent an empty catalog.";

/**
 * What "Refresh Now" makes of a forced answer. The backend answers a forced
 * request with the saved copy when the download failed, stale or not; that
 * is no update, so it is said as such and the other window is not told.
 */
export function refreshOutcome(answer: GoogleCatalog): {
  count: number | null;
  stale: boolean;
  status: StatusMessage;
  announce: boolean;
} {
  const count = answer.entries?.length ?? 0;
  if (count === 0) return { count: null, stale: false, status: { text: emptyRefreshText, error: true }, announce: false };
  const failed = failedRefreshText(answer);
  if (failed !== null || answer.is_stale)
    return { count, stale: answer.is_stale, status: { text: failed ?? staleRefreshText, error: true }, announce: false };
  return { count, stale: false, status: { text: "Catalog updated.", error: false }, announce: true };
}

function normalFolder(path: string): string {
  const collapsed = path.replace(/\/{2,}/g, "/");
  const trimmed = collapsed.replace(/\/+$/, "");
  return trimmed === "" ? "/" : trimmed;
}

/** Whether a chosen folder is among the watched ones (trailing and doubled "/" aside). */
export function isWatchedFolder(watched: readonly string[], path: string): boolean {
  const wanted = normalFolder(path);
  return watched.some((w) => normalFolder(w) === wanted);
}

export function alreadyWatchedText(name: string): string {
  return `“${name}” is already watched.`;
}
