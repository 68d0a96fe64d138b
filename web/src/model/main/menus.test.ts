import { describe, expect, it } from "vitest";
import { menuPointOf } from "./menus";

describe("menuPointOf: a keyboard-opened menu pops up at the focused item", () => {
  const view = { width: 800, height: 600 };
  it.each([
    ["an item wholly shown: its centre", { left: 100, top: 200, width: 180, height: 120 }, { x: 190, y: 260 }],
    ["an item cut by the top edge: the centre of its shown part", { left: 0, top: -100, width: 200, height: 140 }, { x: 100, y: 20 }],
    ["an item cut by the right and bottom edges", { left: 700, top: 550, width: 200, height: 100 }, { x: 750, y: 575 }],
    ["a fractional box rounds", { left: 10.4, top: 10.4, width: 1, height: 1 }, { x: 11, y: 11 }],
    ["an item scrolled out above", { left: 0, top: -300, width: 200, height: 140 }, undefined],
    ["an item beyond the right edge", { left: 800, top: 10, width: 200, height: 140 }, undefined],
    ["an empty box", { left: 10, top: 10, width: 0, height: 40 }, undefined],
  ])("%s", (_name, item, expected) => {
    expect(menuPointOf(item, view)).toEqual(expected);
  });
});
