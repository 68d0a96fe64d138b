import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../snapshot";
import type { GoogleCatalog, GoogleFontEntry } from "../types";
import { entry } from "../catalog/testing/entries";
import {
  cachedCatalogState,
  catalogDetail,
  isWatchedFolder,
  libraryDetail,
  refreshOutcome,
  staleRefreshText,
  windowTitle,
} from "./settingsModel";

const en = new Intl.NumberFormat("en-US");
const entries = (n: number): GoogleFontEntry[] => Array.from({ length: n }, (_, i) => entry({ family: `F${i}` }));
const catalog = (n: number, is_stale: boolean): GoogleCatalog => ({ entries: entries(n), is_stale });

describe("rows", () => {
  it("the window title follows the chosen tab", () => {
    const tabs = [{ id: "general", label: "General" }, { id: "google", label: "Google Fonts" }];
    expect(windowTitle(tabs, "google")).toBe("Google Fonts");
    expect(windowTitle(tabs, "nope")).toBe("Settings");
  });
  it("the Library row", () => {
    expect(libraryDetail(null)).toBe("Loading…");
    const copy = emptySnapshot();
    copy.summary = { ...copy.summary, total_families: 1234, total_fonts: 5678, inactive_fonts: 1000 };
    expect(libraryDetail(copy, en)).toBe("1,234 families · 5,678 styles · 1,000 inactive");
  });
  it.each<[number | null, boolean, string]>([
    [null, false, "Not downloaded yet"],
    [0, true, "Not downloaded yet"],
    [1700, false, "1,700 families"],
    [1700, true, "1,700 families · older than a day"],
  ])("catalogue count %o stale %o reads %j", (count, stale, text) => expect(catalogDetail(count, stale, en)).toBe(text));

  it("a library that never downloaded the catalogue shows Not downloaded yet, stale or not", () => {
    expect(cachedCatalogState(catalog(0, true))).toEqual({ count: null, stale: false });
    expect(cachedCatalogState(catalog(0, false))).toEqual({ count: null, stale: false });
    expect(cachedCatalogState(catalog(3, true))).toEqual({ count: 3, stale: true });
  });
});

describe("Refresh Now", () => {
  it("says Catalog updated. and tells the other window only for fresh data", () => {
    expect(refreshOutcome(catalog(5, false))).toEqual({ count: 5, stale: false, status: { text: "Catalog updated.", error: false }, announce: true });
  });
  it("a stale copy answered after a failed download says so and keeps the stale mark", () => {
    expect(refreshOutcome(catalog(5, true))).toEqual({ count: 5, stale: true, status: { text: staleRefreshText, error: true }, announce: false });
  });
  it("a saved copy under a day old that answered a failed download is no update either", () => {
    expect(refreshOutcome({ ...catalog(5, false), download_failed: true })).toEqual({
      count: 5,
      stale: false,
      status: { text: "Couldn’t reach Google Fonts. The catalog shown is the saved one.", error: true },
      announce: false,
    });
    expect(refreshOutcome({ ...catalog(5, true), download_failed: true }).status.text).toBe(staleRefreshText);
  });
  it("an empty answer is no update", () => {
    const outcome = refreshOutcome(catalog(0, false));
    expect(outcome.count).toBeNull();
    expect(outcome.announce).toBe(false);
    expect(outcome.status.error).toBe(true);
  });
});

describe("watched folders", () => {
  it.each<[string[], string, boolean]>([
    [["/home/u/Fonts"], "/home/u/Fonts", true],
    [["/home/u/Fonts"], "/home/u/Fonts/", true],
    [["/home/u/Fonts/"], "/home/u//Fonts", true],
    [["/home/u/Fonts"], "/home/u/fonts", false],
    [["/home/u/Fonts"], "/home/u/Fonts2", false],
    [["/"], "//", true],
    [[], "/x", false],
  ])("%o watching %j: %o", (watched, path, yes) => expect(isWatchedFolder(watched, path)).toBe(yes));
});
