import { describe, expect, it } from "vitest";
import { chooseWindow } from "./windowChoice";

describe("chooseWindow", () => {
  it.each([
    ["?window=settings", "settings"],
    ["window=settings", "settings"],
    ["?foo=1&window=settings", "settings"],
    ["?window=settings&window=main", "settings"],
    ["?window=Settings", "main"],
    ["?window=SETTINGS", "main"],
    ["?window=settings%20", "main"],
    ["?window=", "main"],
    ["?window", "main"],
    ["", "main"],
    ["?window=main", "main"],
    ["?windows=settings", "main"],
    ["?window=main&window=settings", "main"],
  ])("%j renders the %s window", (search, expected) => {
    expect(chooseWindow(search)).toBe(expected);
  });
});
