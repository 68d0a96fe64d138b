import { describe, expect, it } from "vitest";
import { entry } from "../catalog/testing/entries";
import { face, snapshotOf } from "./testing/faces";
import {
  entriesAfterInstall,
  entriesAfterRemoval,
  previewSizeOf,
  removeGoogleFontQuestion,
  renameIsNeeded,
  specimenUrl,
  withInstalling,
} from "./windowState";

describe("catalogue entries after an install or a removal", () => {
  const entries = [entry({ family: "Inter" }), entry({ family: "Lora", is_installed: true, in_library: true })];

  it("marks only the installed family", () => {
    const next = entriesAfterInstall(entries, "Inter");
    expect(next.map((e) => [e.family, e.is_installed, e.in_library])).toEqual([
      ["Inter", true, true],
      ["Lora", true, true],
    ]);
    expect(next[1]).toBe(entries[1]);
  });

  it.each([
    // family installed here: removed, still listed when a face of the name remains in the library
    ["removed here, none left", false, [], { is_installed: false, installed_elsewhere: false, in_library: false }],
    ["removed here, a local copy left", false, ["lora"], { is_installed: false, installed_elsewhere: false, in_library: true }],
    // installed by the other copy of the program: turned off here; it stays installed while its faces are listed
    ["turned off, none left", true, [], { is_installed: false, installed_elsewhere: false, in_library: false }],
    ["turned off, faces still listed", true, ["Lora"], { is_installed: true, installed_elsewhere: true, in_library: true }],
  ])("%s", (_, elsewhere, left, expected) => {
    const before = [entries[0]!, entry({ family: "Lora", is_installed: true, installed_elsewhere: elsewhere, in_library: true })];
    const next = entriesAfterRemoval(before, "Lora", elsewhere, snapshotOf(left.map((family) => face({ family }))));
    expect(next[1]).toMatchObject(expected);
    expect(next[0]).toBe(before[0]);
  });

  it("asks to turn off what the other copy installed, and to remove the rest", () => {
    expect(removeGoogleFontQuestion("Lora", true)).toMatchObject({ title: "Turn Off Google Font", button: "Turn Off" });
    expect(removeGoogleFontQuestion("Lora", false)).toMatchObject({ title: "Remove Google Font", button: "Remove" });
  });

  it("keeps one mark per family under way", () => {
    let s = withInstalling(new Set(), "Inter", true);
    s = withInstalling(s, "Lora", true);
    s = withInstalling(s, "Inter", false);
    expect([...s]).toEqual(["Lora"]);
  });

  it("names the specimen page with pluses for spaces and escapes the rest", () => {
    expect(specimenUrl("Noto Sans JP")).toBe("https://fonts.google.com/specimen/Noto+Sans+JP");
    expect(specimenUrl("A&B/C")).toBe("https://fonts.google.com/specimen/A%26B%2FC");
  });
});

describe("small window values", () => {
  it.each([
    [25, 25],
    [-3, 0],
    [140, 100],
    [Number.NaN, 25],
    ["40", 25],
    [undefined, 25],
  ])("preview size %s reads %s", (stored, shown) => {
    expect(previewSizeOf(stored)).toBe(shown);
  });

  it.each([
    ["a new name", "c1", "Serif", true],
    ["the same name with spaces", "c1", " Sans ", false],
    ["an empty name", "c1", "", false],
    ["a cancelled rename", "c1", null, false],
    ["a collection that is gone", "c9", "Other", false],
  ])("a rename to %s is sent: %s", (_, id, text, sent) => {
    const collections = [{ id: "c1", name: "Sans", font_ids: [], is_project: false }];
    expect(renameIsNeeded(collections, id, text)).toBe(sent);
  });
});
