import { describe, expect, it } from "vitest";
import { formatKinds } from "./formatters";
import {
  defaultRule,
  formatChoices,
  matchesRule,
  matchesSmartCollection,
  operatorLabel,
  ruleNumber,
  smartFieldOrder,
  smartFields,
} from "./smartRules";
import { face } from "./testing/faces";
import type { Font, SmartField, SmartOp, SmartRule } from "./types";

const rule = (field: string, op: string, value: string): SmartRule => ({ field, op, value }) as SmartRule;

describe("rule vocabulary", () => {
  it("offers every field once, in the editor's order", () => {
    expect(new Set(smartFieldOrder)).toEqual(new Set(Object.keys(smartFields)));
    expect(smartFieldOrder).toHaveLength(12);
  });

  it("lists the languages in the script table's order, Latin first", () => {
    const options = smartFields.language.options!;
    expect(options).toHaveLength(26);
    expect(options[0]).toEqual({ value: "latin", label: "Latin" });
    expect(options.at(-1)).toEqual({ value: "han", label: "Chinese (Han)" });
  });

  it("offers one Format choice for every format the library holds, named by its kind", () => {
    const covered = formatChoices.flatMap((choice) => choice.extensions);
    expect(covered.toSorted()).toEqual(Object.keys(formatKinds).toSorted());
    expect(new Set(formatChoices.map((choice) => choice.value)).size).toBe(formatChoices.length);
    for (const choice of formatChoices) {
      const kinds = new Set(choice.extensions.map((extension) => formatKinds[extension]));
      expect(kinds.size, choice.value).toBe(1);
    }
    expect(smartFields.format.options!.map((option) => option.label)).toEqual(
      expect.arrayContaining(["PostScript Type 1 (.pfa, .pfb, .t1)", "PCF Bitmap (.pcf)", "BDF Bitmap (.bdf)"]),
    );
  });

  it.each([
    ["family", { field: "family", op: "contains", value: "" }],
    ["license", { field: "license", op: "contains", value: "" }],
    ["language", { field: "language", op: "is", value: "latin" }],
    ["source", { field: "source", op: "is", value: "system" }],
    ["status", { field: "status", op: "is", value: "active" }],
    ["kind", { field: "kind", op: "is", value: "variable" }],
    ["format", { field: "format", op: "is", value: "ttf" }],
    ["weight", { field: "weight", op: "is", value: "400" }],
    ["glyph_count", { field: "glyph_count", op: "is", value: "400" }],
  ])("defaultRule(%s)", (field, expected) => {
    expect(defaultRule(field as SmartField)).toEqual(expected);
  });

  it("starts a condition with no field given as Family Name contains ''", () => {
    expect(defaultRule()).toEqual({ field: "family", op: "contains", value: "" });
  });

  it.each([
    ["family", "not_contains", "does not contain"],
    ["weight", "is", "is"],
    ["weight", "greater_than", "is greater than"],
    ["language", "is", "includes"],
    ["language", "is_not", "does not include"],
    ["language", "contains", "does not include"],
  ])("operatorLabel(%s, %s) = %j", (field, op, label) => {
    expect(operatorLabel(field as SmartField, op as SmartOp)).toBe(label);
  });
});

describe("ruleNumber: decimal notation only", () => {
  it.each([
    ["400", 400],
    [" 400 ", 400],
    ["+400", 400],
    ["-1", -1],
    ["1e3", 1000],
    ["1E+3", 1000],
    ["2.5", 2.5],
    [".5", 0.5],
    ["5.", 5],
    ["", 0],
    ["   ", 0],
    ["\n\t", 0],
  ])("%j reads as %d", (text, number) => {
    expect(ruleNumber(text)).toBe(number);
  });

  it.each(["abc", "0x1F", "0b11", "0o7", "Infinity", "-Infinity", "NaN", "1e999", "4 00", "1,000", "400px", "1e", "e3", ".", "+"])(
    "%j is not a number",
    (text) => {
      expect(ruleNumber(text)).toBeNaN();
    },
  );
});

describe("matchesRule", () => {
  const openSans = face({ family: "Open Sans", designer: "Steve Matteson", license: "OFL" });
  const roboto = face({ family: "Roboto", designer: null });
  const cafe = face({ family: "Café" });
  const emptyDesigner = face({ family: "Blank", designer: "" });

  it.each<[string, Font, SmartRule, boolean]>([
    ["contains trims the value", openSans, rule("family", "contains", "  Sans \n"), true],
    ["is ignores case", roboto, rule("family", "is", "ROBOTO"), true],
    ["no accent folding", cafe, rule("family", "is", "Cafe"), false],
    ["begins_with", openSans, rule("family", "begins_with", "open"), true],
    ["ends_with", openSans, rule("family", "ends_with", "SANS"), true],
    ["is_not", openSans, rule("family", "is_not", "open sans"), false],
    ["blank contains matches all", roboto, rule("family", "contains", "   "), true],
    ["blank begins_with matches all", roboto, rule("family", "begins_with", ""), true],
    ["blank ends_with matches all", roboto, rule("family", "ends_with", ""), true],
    ["blank not_contains matches none", roboto, rule("family", "not_contains", " "), false],
    ["designer is '' matches an absent designer", roboto, rule("designer", "is", ""), true],
    ["designer is '' matches an empty designer", emptyDesigner, rule("designer", "is", ""), true],
    ["designer is '' does not match a designer", openSans, rule("designer", "is", ""), false],
    ["designer is_not '' matches a designer", openSans, rule("designer", "is_not", ""), true],
    ["not_contains matches a face without designer", roboto, rule("designer", "not_contains", "Steve"), true],
    ["license contains", openSans, rule("license", "contains", "ofl"), true],
    ["absent license contains nothing", roboto, rule("license", "contains", "ofl"), false],
    ["text field with greater_than", openSans, rule("family", "greater_than", "A"), false],
    ["text field with less_than", openSans, rule("family", "less_than", "Z"), false],
    ["unknown field", openSans, rule("colour", "is", "red"), false],
    ["inherited property name as field", openSans, rule("constructor", "is", ""), false],
  ])("text: %s", (_name, subject, r, expected) => {
    expect(matchesRule(subject, r)).toBe(expected);
  });

  it.each<[string, Partial<Font>, SmartRule, boolean]>([
    ["weight is 400", { weight: 400 }, rule("weight", "is", "400"), true],
    ["weight is 400 vs 401", { weight: 401 }, rule("weight", "is", "400"), false],
    ["weight is 400.0", { weight: 400 }, rule("weight", "is", "400.0"), true],
    ["greater_than abc", { weight: 900 }, rule("weight", "greater_than", "abc"), false],
    ["less_than abc", { weight: 100 }, rule("weight", "less_than", "abc"), false],
    ["is_not abc", { weight: 100 }, rule("weight", "is_not", "abc"), false],
    ["hex is not decimal", { weight: 31 }, rule("weight", "is", "0x1F"), false],
    ["blank reads as 0", { weight: 0 }, rule("weight", "is", "  "), true],
    ["blank reads as 0, not 400", { weight: 400 }, rule("weight", "is", ""), false],
    ["glyph_count less_than 1e3", { glyph_count: 999 }, rule("glyph_count", "less_than", "1e3"), true],
    ["glyph_count less_than 1e3 at 1000", { glyph_count: 1000 }, rule("glyph_count", "less_than", "1e3"), false],
    ["greater_than", { weight: 700 }, rule("weight", "greater_than", "400"), true],
    ["greater_than equal", { weight: 400 }, rule("weight", "greater_than", "400"), false],
    ["is_not tests equality", { weight: 400 }, rule("weight", "is_not", "400"), true],
    ["contains tests equality", { weight: 500 }, rule("weight", "contains", "50"), false],
  ])("number: %s", (_name, fields, r, expected) => {
    expect(matchesRule(face(fields), r)).toBe(expected);
  });

  it.each<[string, Partial<Font>, SmartRule, boolean]>([
    ["status is inactive on an inactive face", { is_active: false }, rule("status", "is", "inactive"), true],
    ["status is inactive on an active face", { is_active: true }, rule("status", "is", "inactive"), false],
    ["status is active", { is_active: true }, rule("status", "is", "active"), true],
    ["format ttf matches .TTF", { path: "/f/A.TTF" }, rule("format", "is", "ttf"), true],
    ["format ttf does not match .ttc", { path: "/f/a.ttc" }, rule("format", "is", "ttf"), false],
    ["format ttc matches .ttc", { path: "/f/a.ttc" }, rule("format", "is", "ttc"), true],
    ["format value is not lower-cased", { path: "/f/a.ttf" }, rule("format", "is", "TTF"), false],
    ["format type1 matches .pfb", { path: "/f/a.PFB" }, rule("format", "is", "type1"), true],
    ["format type1 matches .t1", { path: "/f/NimbusSans-Regular.t1" }, rule("format", "is", "type1"), true],
    ["format type1 does not match .otf", { path: "/f/NimbusSans-Regular.otf" }, rule("format", "is", "type1"), false],
    ["format is_not type1 on .pfa", { path: "/f/a.pfa" }, rule("format", "is_not", "type1"), false],
    ["format pcf matches a compressed .pcf.gz", { path: "/f/6x13.pcf.gz" }, rule("format", "is", "pcf"), true],
    ["format fon matches .fnt", { path: "/f/a.fnt" }, rule("format", "is", "fon"), true],
    ["a hand-written format value keeps its suffix test", { path: "/f/a.pfb" }, rule("format", "is", "pfb"), true],
    ["kind is_not protected", { is_system_protected: false }, rule("kind", "is_not", "protected"), true],
    ["kind is protected", { is_system_protected: true }, rule("kind", "is", "protected"), true],
    ["kind variable", { is_variable: true }, rule("kind", "is", "variable"), true],
    ["kind fixed_width", { is_monospaced: true }, rule("kind", "is", "fixed_width"), true],
    ["kind italic", { is_italic: false }, rule("kind", "is", "italic"), false],
    ["language is_not greek without scripts", { scripts: [] }, rule("language", "is_not", "greek"), true],
    ["language is_not greek with greek", { scripts: ["latin", "greek"] }, rule("language", "is_not", "greek"), false],
    ["language is greek", { scripts: ["greek"] }, rule("language", "is", "greek"), true],
    ["language value exact", { scripts: ["greek"] }, rule("language", "is", " greek"), false],
    ["source is system", { source: "system" }, rule("source", "is", "system"), true],
    ["source is_not system", { source: "local" }, rule("source", "is_not", "system"), true],
    ["enum contains behaves as is", { source: "local" }, rule("source", "contains", "local"), true],
    ["enum greater_than behaves as is", { source: "local" }, rule("source", "greater_than", "system"), false],
  ])("enum: %s", (_name, fields, r, expected) => {
    expect(matchesRule(face(fields), r)).toBe(expected);
  });
});

describe("matchesSmartCollection", () => {
  const bold = face({ family: "Inter", weight: 700 });
  const never = rule("weight", "greater_than", "abc");
  const boldRule = rule("weight", "greater_than", "600");

  it.each([
    ["no rules, match all", [], true, false],
    ["no rules, match any", [], false, false],
    ["all: one rule that matches nothing empties it", [boldRule, never], true, false],
    ["any: a rule that matches nothing changes nothing", [boldRule, never], false, true],
    ["all: every rule holds", [boldRule, rule("family", "is", "inter")], true, true],
    ["any: none holds", [never, rule("family", "is", "roboto")], false, false],
  ])("%s", (_name, rules, match_all, expected) => {
    expect(matchesSmartCollection(bold, { rules: rules as SmartRule[], match_all })).toBe(expected);
  });
});
