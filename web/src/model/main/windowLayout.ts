// How the main window shares its width: the sidebar and the inspector are
// columns while the content keeps room for two columns of tiles beside them;
// in a narrower window they give way first. The sidebar collapses (shown on
// demand over the content), then the inspector lies over the content's right
// edge instead of narrowing it.
import { tileSize } from "./inspectorModel";

export const sidebarWidth = 228;
export const inspectorWidth = 300;
// The grid's side padding (1.25 rem), its column gap (0.5 rem), the room a
// tile column takes beyond its tile, and a scroll bar.
const gridSide = 16.25;
const gridGap = 6.5;
const tileRoom = 18;
const scrollBar = 16;

/** The content width that holds two columns of tiles at the preview size. */
export function twoColumnWidth(size: number): number {
  const column = tileSize(size) + tileRoom;
  return Math.ceil(2 * gridSide + 2 * column + gridGap + scrollBar);
}

export type PanelPlace = "column" | "overlay" | "hidden";

export interface WindowLayout {
  sidebar: PanelPlace;
  inspector: PanelPlace;
  /** The sidebar has no room as a column: showing it lays it over the content. */
  sidebarCollapsed: boolean;
}

export interface LayoutInputs {
  width: number;
  /** The preview size preference (0–100). */
  size: number;
  sidebarOpen: boolean;
  inspectorOpen: boolean;
  /** The user asked for the collapsed sidebar (it lies over the content). */
  sidebarOverlayOpen: boolean;
}

export function windowLayout(p: LayoutInputs): WindowLayout {
  const need = twoColumnWidth(p.size);
  const inspector = p.inspectorOpen ? inspectorWidth : 0;
  const sidebarCollapsed = p.width - sidebarWidth - inspector < need;
  const sidebar: PanelPlace = sidebarCollapsed ? (p.sidebarOverlayOpen ? "overlay" : "hidden") : p.sidebarOpen ? "column" : "hidden";
  const beside = sidebar === "column" ? sidebarWidth : 0;
  const inspectorPlace: PanelPlace = !p.inspectorOpen ? "hidden" : p.width - beside - inspectorWidth >= need ? "column" : "overlay";
  return { sidebar, inspector: inspectorPlace, sidebarCollapsed };
}
