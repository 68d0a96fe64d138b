import { describe, expect, it } from "vitest";
import { gridColumns } from "../itemWindow";
import { tileSize } from "./inspectorModel";
import { inspectorWidth, sidebarWidth, twoColumnWidth, windowLayout, type LayoutInputs } from "./windowLayout";

const base: LayoutInputs = { width: 1440, size: 25, sidebarOpen: true, inspectorOpen: true, sidebarOverlayOpen: false };

describe("window layout", () => {
  it.each<[string, Partial<LayoutInputs>, string, string, boolean]>([
    ["wide: both are columns", {}, "column", "column", false],
    ["800 wide: the sidebar collapses, the inspector stays a column", { width: 800 }, "hidden", "column", true],
    ["800 wide, the collapsed sidebar asked for: it lies over the content", { width: 800, sidebarOverlayOpen: true }, "overlay", "column", true],
    ["800 wide, inspector closed: the sidebar fits as a column", { width: 800, inspectorOpen: false }, "column", "hidden", false],
    ["520 wide: the inspector lies over the content too", { width: 520 }, "hidden", "overlay", true],
    ["800 wide at the largest tiles: the inspector still fits beside two columns", { width: 800, size: 100 }, "hidden", "column", true],
    ["700 wide at the largest tiles: the inspector lies over", { width: 700, size: 100 }, "hidden", "overlay", true],
    ["a sidebar switched off stays off where it fits", { sidebarOpen: false }, "hidden", "column", false],
    ["a sidebar switched off can be shown over a narrow window", { width: 800, sidebarOpen: false, sidebarOverlayOpen: true }, "overlay", "column", true],
  ])("%s", (_name, over, sidebar, inspector, collapsed) => {
    expect(windowLayout({ ...base, ...over })).toEqual({ sidebar, inspector, sidebarCollapsed: collapsed });
  });

  it("keeps two columns of tiles at every size in any window that can hold two", () => {
    for (let size = 0; size <= 100; size += 5) {
      for (let width = twoColumnWidth(size); width <= 2000; width += 7) {
        const l = windowLayout({ ...base, width, size });
        const content = width - (l.sidebar === "column" ? sidebarWidth : 0) - (l.inspector === "column" ? inspectorWidth : 0) - 16;
        expect(gridColumns(content, tileSize(size) + 18, 16.25, 6.5), `${width} px at size ${size}`).toBeGreaterThanOrEqual(2);
      }
    }
    expect(twoColumnWidth(25)).toBeLessThan(800 - inspectorWidth);
  });
});
