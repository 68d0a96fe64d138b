import { describe, expect, it } from "vitest";
import {
  faceCountLabel,
  familyCountLabel,
  fileSizeLabel,
  formatKind,
  sampleTextFor,
  scriptLabels,
  scriptPangrams,
  sourceLabel,
  styleCountLabel,
} from "./formatters";

describe("count labels", () => {
  it.each([
    [0, "0 styles"],
    [1, "1 style"],
    [2, "2 styles"],
    [1234, "1234 styles"],
  ])("styleCountLabel(%i) = %j (no digit grouping)", (n, text) => {
    expect(styleCountLabel(n)).toBe(text);
  });

  it.each([
    [familyCountLabel, 1, "1 family"],
    [familyCountLabel, 0, "0 families"],
    [familyCountLabel, 1700, "1,700 families"],
    [faceCountLabel, 1, "1 face"],
    [faceCountLabel, 2, "2 faces"],
    [faceCountLabel, 12345, "12,345 faces"],
  ])("%o(%i) = %j with the locale's grouping", (label, n, text) => {
    expect(label(n, "en-US")).toBe(text);
  });
});

describe("sourceLabel", () => {
  it.each([
    ["system", "System"],
    ["google_fonts", "Google Fonts"],
    ["local", "User"],
    ["elsewhere", "User"],
    ["", "User"],
  ])("%j → %j", (source, label) => {
    expect(sourceLabel(source)).toBe(label);
  });
});

describe("fileSizeLabel", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1535, "1 KB"],
    [1536, "2 KB"],
    [1_048_063, "1023 KB"],
    [1_048_064, "1024 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [1_310_720, "1.3 MB"], // 1.25 MB: halves go up
    [1_101_004, "1.0 MB"], // 1.04999… MB
    [1_101_005, "1.1 MB"], // 1.05000… MB,
    [10 * 1_048_576 - 1, "10.0 MB"],
    [5 * 1024 ** 3, "5120.0 MB"],
  ])("%i bytes → %j", (bytes, label) => {
    expect(fileSizeLabel(bytes)).toBe(label);
  });
});

describe("formatKind", () => {
  it.each([
    ["/f/a.ttf", false, "TrueType"],
    ["/f/a.TTF", false, "TrueType"],
    ["/f/a.otf", true, "OpenType PostScript (Variable)"],
    ["/f/a.ttc", false, "TrueType Collection"],
    ["/f/a.otc", false, "OpenType Collection"],
    ["/f/a.woff", false, "WOFF"],
    ["/f/a.woff2", false, "WOFF2"],
    ["/f/a.dfont", false, "Datafork TrueType"],
    ["/f/a.pfb", false, "PostScript Type 1"],
    ["/f/NimbusSans-Regular.t1", false, "PostScript Type 1"],
    ["/f/a.PFA", false, "PostScript Type 1"],
    ["/f/6x13.pcf.gz", false, "PCF Bitmap"],
    ["/f/6x13.pcf", false, "PCF Bitmap"],
    ["/f/a.bdf", false, "BDF Bitmap"],
    ["/f/a.otb", false, "OpenType Bitmap"],
    ["/f/a.xyz", false, "XYZ"],
    ["/f/a.tar.gz", false, "GZ"],
    ["/fonts.d/noext", false, ""],
    ["/fonts.d/noext", true, " (Variable)"],
    ["/f/trailing.", false, ""],
    ["/f/.hidden", false, "HIDDEN"],
    ["/f/a.constructor", false, "CONSTRUCTOR"], // not an inherited property of the table
  ])("%j (variable %s) → %j", (path, is_variable, kind) => {
    expect(formatKind({ path, is_variable })).toBe(kind);
  });
});

describe("script table", () => {
  it("labels all 26 script ids; latin alone has no sentence", () => {
    expect(scriptLabels.size).toBe(26);
    expect(scriptLabels.get("oriya")).toBe("Odia");
    expect(scriptLabels.get("han")).toBe("Chinese (Han)");
    expect(scriptPangrams.has("latin")).toBe(false);
    expect([...scriptLabels.keys()].filter((id) => !scriptPangrams.has(id))).toEqual(["latin"]);
  });
});

describe("sampleTextFor", () => {
  const text = "Hello";
  const greekSentence = "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία";
  it.each([
    ["latin and greek: the given text", ["latin", "greek"], "Aa", text, text],
    ["greek and cyrillic only: the Greek sentence", ["greek", "cyrillic"], "Αα", text, greekSentence],
    ["cyrillic then greek: the face's own first", ["cyrillic", "greek"], "Бб", text, "Съешь же ещё этих мягких французских булок"],
    ["greek only, a Greek preview text: that text", ["greek"], "Αα", "Καλημέρα κόσμε", "Καλημέρα κόσμε"],
    ["latin only, a Thai preview text: its own sample", ["latin"], "Aa", "สวัสดี", "Aa"],
    ["latin first, then greek, a Thai preview text: its own sample, not the Greek sentence", ["latin", "greek"], "Aa", "สวัสดี", "Aa"],
    ["an unknown id before thai: the Thai sentence", ["klingon", "thai"], "กข", text, "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า"],
    ["nothing known of the face: the given text", [], "", text, text],
    ["no scripts, a Latin sample: the given text", [], "Aa", text, text],
    // Scripts outside the table: the face's sample text tells what it maps.
    ["NKo (no tabled script): its own letters", [], "ߊߋ", text, "ߊߋ"],
    ["Adlam with a Latin name as the text: its own letters", [], "𞤀𞤢", "Noto Sans Adlam", "𞤀𞤢"],
    ["NKo with an NKo preview text: that text", [], "ߊߋ", "ߒߞߏ", "ߒߞߏ"],
    ["a text of digits and signs only: drawn as given", [], "ߊߋ", "12 + 3!", "12 + 3!"],
    // A sample of no letters (what a face without letters of a tabled script
    // may have): the face maps none of the text's letters.
    ["an emoji face: its own sample", [], "😀", text, "😀"],
    ["digits as the only sample: its own sample", [], "০১", text, "০১"],
    ["one mapped letter among others is enough", ["thai"], "กข", "Thai ไทย", "Thai ไทย"],
    ["kana covers Katakana", ["kana"], "あア", "カタカナ", "カタカナ"],
    ["an unknown id and an unmapped text: its sample", ["klingon"], "Own", "สวัสดี", "Own"],
    ["an unmapped text and no sample of its own: the given text", ["latin"], "", "สวัสดี", "สวัสดี"],
  ])("%s", (_name, scripts, sample_text, given, expected) => {
    expect(sampleTextFor({ scripts, sample_text }, given)).toBe(expected);
  });
});
