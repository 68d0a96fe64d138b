import { describe, expect, it } from "vitest";
import { faceScripts, letterScript, letterScripts, mapsSomeLetter, subsetScripts } from "./scripts";

describe("letter scripts", () => {
  it.each([
    ["A", "Latin"],
    ["é", "Latin"],
    ["Ж", "Cyrillic"],
    ["ก", "Thai"],
    ["ߊ", "Nko"],
    ["𞤀", "Adlam"],
    ["𐌰", "Gothic"],
    ["あ", "Hiragana"],
    ["漢", "Han"],
    // Not letters: digits, punctuation, the tatweel, a lone combining mark, dandas.
    ["7", null],
    ["-", null],
    ["ـ", null],
    ["\u0301", null],
    ["।", null],
    ["×", null],
  ])("%s is %s", (ch, script) => {
    expect(letterScript(ch)).toBe(script);
  });

  it("collects a text's scripts in order of appearance and reads only its first letters", () => {
    expect([...letterScripts("Hi, Мир! 123 ไทย")]).toEqual(["Latin", "Cyrillic", "Thai"]);
    expect([...letterScripts("a".repeat(300) + "ж")]).toEqual(["Latin"]);
    expect(letterScripts("12 + ـ").size).toBe(0);
  });

  it("reads a face's tabled ids and the letters of its own sample", () => {
    expect([...faceScripts({ scripts: ["kana", "latin"], sample_text: "" })]).toEqual(["Hiragana", "Katakana", "Latin"]);
    expect([...faceScripts({ scripts: ["klingon"], sample_text: "ߊߋ" })]).toEqual(["Nko"]);
    expect(faceScripts({ scripts: [], sample_text: "12" }).size).toBe(0);
  });

  it("reads catalogue subsets as scripts", () => {
    expect([...subsetScripts(["latin-ext", "cyrillic", "ol-chiki", "japanese", "menu", "math"])]).toEqual([
      "Latin",
      "Cyrillic",
      "Ol_Chiki",
      "Hiragana",
      "Katakana",
      "Han",
    ]);
  });

  it.each([
    ["nothing known: no claim", "Hello", null, true],
    ["known to map no letters at all", "Hello", [], false],
    ["no letters: nothing to decide", "1 2 3", ["Thai"], true],
    ["one letter of a known script", "Hello ไทย", ["Thai"], true],
    ["no letter of a known script", "Hello", ["Thai", "Nko"], false],
  ])("%s", (_name, text, known, expected) => {
    expect(mapsSomeLetter(text, known === null ? null : new Set(known))).toBe(expected);
  });
});
