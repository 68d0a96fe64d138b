import { describe, expect, it } from "vitest";
import { gridColumns, itemAria, moveIndex, revealScrollTop, rowOffsets, rowWindow, windowFor, type Move } from "./itemWindow";

const even = (count: number, h: number) => rowOffsets(count, () => h);

describe("rowOffsets", () => {
  it.each([
    { label: "no rows", heights: [], expected: [0] },
    { label: "even rows", heights: [30, 30, 30], expected: [0, 30, 60, 90] },
    { label: "measured rows of varying height", heights: [30, 86, 30], expected: [0, 30, 116, 146] },
    { label: "a height that is not a size counts as the fallback", heights: [30, NaN, -4, 0, Infinity], expected: [0, 30, 31, 32, 33, 34] },
  ])("$label", ({ heights, expected }) => {
    expect([...rowOffsets(heights.length, (i) => heights[i]!)]).toEqual(expected);
  });
});

describe("rowWindow", () => {
  // 100 rows of 30 px: 3,000 px in all.
  const rows = even(100, 30);
  it.each([
    { label: "top of the list, a 300 px screen with a screen's margin", top: 0, bottom: 300, margin: 300, first: 0, end: 20, before: 0, after: 2400 },
    { label: "middle of the list", top: 1500, bottom: 1800, margin: 300, first: 40, end: 70, before: 1200, after: 900 },
    { label: "a band edge inside a row draws that row", top: 1515, bottom: 1815, margin: 0, first: 50, end: 61, before: 1500, after: 1170 },
    { label: "a band edge on a row's top leaves that row out", top: 1500, bottom: 1800, margin: 0, first: 50, end: 60, before: 1500, after: 1200 },
    { label: "end of the list", top: 2700, bottom: 3000, margin: 300, first: 80, end: 100, before: 2400, after: 0 },
    { label: "a band past the end draws nothing, all padding above", top: 4000, bottom: 4300, margin: 300, first: 100, end: 100, before: 3000, after: 0 },
    { label: "a band above the view draws nothing, all padding below", top: -900, bottom: -600, margin: 300, first: 0, end: 0, before: 0, after: 3000 },
    { label: "a band reaching only the first row draws it", top: -300, bottom: 0, margin: 10, first: 0, end: 1, before: 0, after: 2970 },
  ])("$label", ({ label: _label, top, bottom, margin, ...expected }) => {
    const w = rowWindow(rows, top, bottom, margin);
    expect(w).toEqual(expected);
    // The padding and the drawn rows always add up to the whole height.
    expect(w.before + (rows[w.end]! - rows[w.first]!) + w.after).toBe(3000);
  });

  it("follows measured heights: an opened row pushes the rows below it", () => {
    const heights = Array.from({ length: 50 }, (_, i) => (i === 3 ? 30 + 28 * 40 : 30));
    const rows = rowOffsets(heights.length, (i) => heights[i]!);
    // Rows 0 to 2, then the opened row 3 (1,150 px) fills any band below 90 px.
    expect(rowWindow(rows, 0, 600, 0)).toEqual({ first: 0, end: 4, before: 0, after: rows[50]! - rows[4]! });
    expect(rowWindow(rows, 1250, 1600, 0)).toMatchObject({ first: 4, before: 1240 });
    expect(rowWindow(rows, 600, 900, 0)).toEqual({ first: 3, end: 4, before: 90, after: rows[50]! - 1240 });
  });

  it("has no rows to draw in an empty view", () => {
    expect(rowWindow(even(0, 30), 0, 300, 300)).toEqual({ first: 0, end: 0, before: 0, after: 0 });
  });
});

describe("windowFor", () => {
  const rows = even(1000, 100);
  it.each([
    { label: "the view starts below a 64 px band", scrollTop: 0, origin: 64, first: 0, end: 20 },
    { label: "scrolled to the middle", scrollTop: 50_064, origin: 64, first: 490, end: 520 },
    { label: "a view lower in the scroller sees less of itself", scrollTop: 0, origin: 900, first: 0, end: 11 },
  ])("$label", ({ scrollTop, origin, first, end }) => {
    expect(windowFor(rows, { scrollTop, height: 1000, origin })).toMatchObject({ first, end });
  });
});

describe("revealScrollTop", () => {
  const s = { scrollTop: 1000, height: 600 };
  it.each([
    { label: "in view already", top: 1100, bottom: 1200, obscured: 64, expected: null },
    { label: "above: its top comes just under the covered band", top: 900, bottom: 1000, obscured: 64, expected: 836 },
    { label: "under the covered band counts as above", top: 1010, bottom: 1100, obscured: 64, expected: 946 },
    { label: "below: its bottom comes to the scroller's bottom", top: 1650, bottom: 1750, obscured: 64, expected: 1150 },
    { label: "taller than the free part: its top shows", top: 1700, bottom: 2400, obscured: 64, expected: 1636 },
    { label: "never above the start", top: 10, bottom: 40, obscured: 64, expected: 0 },
  ])("$label", ({ top, bottom, obscured, expected }) => {
    expect(revealScrollTop(top, bottom, s, obscured)).toBe(expected);
  });
});

describe("gridColumns", () => {
  it.each([
    // 1.25 rem sides, 0.5 rem gaps, columns of tile + 18 px at the default 116 px tile.
    { width: 900, min: 134, expected: 6 },
    { width: 100, min: 134, expected: 1 },
    { width: 0, min: 134, expected: 1 },
    { width: 1600, min: 218, expected: 7 },
  ])("$width px at $min px columns: $expected", ({ width, min, expected }) => {
    expect(gridColumns(width, min, 16.25, 6.5)).toBe(expected);
  });
});

describe("moveIndex", () => {
  // Ten items four to a row: 0-3, 4-7, 8-9.
  it.each<[string, number, Move, number]>([
    ["no current item goes to the first", -1, "next", 0],
    ["a current item that left the list goes to the first", 12, "down", 0],
    ["next", 5, "next", 6],
    ["next stays at the end", 9, "next", 9],
    ["previous stays at the start", 0, "previous", 0],
    ["up one row, same column", 6, "up", 2],
    ["up from the first row stays", 2, "up", 2],
    ["down one row, same column", 1, "down", 5],
    ["down above a short last row goes to its last item", 7, "down", 9],
    ["down from the last row stays", 8, "down", 8],
  ])("%s", (_label, current, move, expected) => {
    expect(moveIndex(current, move, 10, 4)).toBe(expected);
  });

  it("in a one-column view up and down are one item", () => {
    expect(moveIndex(4, "up", 10, 1)).toBe(3);
    expect(moveIndex(4, "down", 10, 1)).toBe(5);
  });

  it("answers -1 in an empty view", () => {
    expect(moveIndex(0, "next", 0, 4)).toBe(-1);
  });
});

describe("itemAria", () => {
  it("counts positions from one and the set from the whole list", () => {
    expect(itemAria({ index: 0, count: 10_000 })).toEqual({ "aria-posinset": 1, "aria-setsize": 10_000 });
    expect(itemAria({ index: 9_999, count: 10_000 })).toEqual({ "aria-posinset": 10_000, "aria-setsize": 10_000 });
  });
});
