import { describe, expect, it } from "vitest";
import { face } from "../testing/faces";
import type { SmartRule } from "../types";
import {
  canSave,
  focusAfterRemoval,
  initialSheetState,
  insertRuleAfter,
  isEditing,
  removeRule,
  ruleIsIncomplete,
  savedValue,
  setRuleField,
  setRuleOp,
  setRuleValue,
  sheetSummary,
  summaryLine,
  summaryText,
} from "./smartSheet";

const r = (field: SmartRule["field"], op: SmartRule["op"], value: string): SmartRule => ({ field, op, value });
const en = new Intl.NumberFormat("en-US");

describe("starting state", () => {
  it("a new smart collection starts with one empty Family Name contains condition and cannot be saved", () => {
    const state = initialSheetState({ name: "Untitled Smart Collection", match_all: true, rules: [] });
    expect(state).toEqual({ name: "Untitled Smart Collection", matchAll: true, rules: [r("family", "contains", "")] });
    expect(canSave(state)).toBe(false);
    expect(canSave({ ...state, rules: setRuleValue(state.rules, 0, "Sans") })).toBe(true);
  });
  it("an existing one keeps its rules in stored order and is edited, not created", () => {
    const rules = [r("weight", "greater_than", "500"), r("status", "is", "inactive")];
    const initial = { id: "s1", name: "Heavy", match_all: false, rules };
    const state = initialSheetState(initial);
    expect(state.rules).toEqual(rules);
    expect(state.rules).not.toBe(rules);
    expect(state.matchAll).toBe(false);
    expect(isEditing(initial)).toBe(true);
    expect(isEditing({ name: "x", match_all: true, rules: [] })).toBe(false);
  });
});

describe("incomplete conditions", () => {
  it.each<[string, SmartRule, boolean]>([
    ["empty text", r("family", "contains", ""), true],
    ["spaces only", r("designer", "is", "   \t"), true],
    ["text with a value", r("style", "ends_with", " Bold "), false],
    ["enum, even with an empty value", r("source", "is", ""), false],
    ["status", r("status", "is", "active"), false],
    ["number without a value", r("weight", "is", ""), true],
    ["number that is no number", r("glyph_count", "less_than", "12abc"), true],
    ["number", r("weight", "greater_than", " 700 "), false],
    ["unknown field", { field: "nope", op: "is", value: "x" } as unknown as SmartRule, true],
  ])("%s", (_name, rule, incomplete) => expect(ruleIsIncomplete(rule)).toBe(incomplete));

  it.each<[string, string, SmartRule[], boolean]>([
    ["blank name", "  ", [r("family", "contains", "a")], false],
    ["no rules", "Name", [], false],
    ["one incomplete among complete", "Name", [r("family", "contains", "a"), r("weight", "is", "")], false],
    ["all complete", " Name ", [r("family", "contains", "a"), r("kind", "is", "variable")], true],
  ])("saving with %s: %s", (_name, name, rules, ok) => expect(canSave({ name, matchAll: true, rules })).toBe(ok));
});

describe("editing the condition list", () => {
  const three = [r("family", "contains", "a"), r("style", "is", "b"), r("designer", "contains", "c")];

  it("choosing another field starts the condition afresh", () => {
    expect(setRuleField([r("family", "contains", "Inter")], 0, "weight")).toEqual([r("weight", "is", "400")]);
    expect(setRuleField([r("family", "contains", "Inter")], 0, "status")).toEqual([r("status", "is", "active")]);
    expect(setRuleField([r("family", "contains", "Inter")], 0, "language")).toEqual([r("language", "is", "latin")]);
  });
  it("choosing another comparison keeps the value", () => {
    expect(setRuleOp([r("family", "contains", "Inter")], 0, "begins_with")).toEqual([r("family", "begins_with", "Inter")]);
  });
  it("a value is kept as entered", () => {
    expect(setRuleValue(three, 1, "  x ")[1]).toEqual(r("style", "is", "  x "));
    expect(three[1]!.value).toBe("b");
  });
  it("the add button of the first of three rows inserts the new row as the second", () => {
    expect(insertRuleAfter(three, 0)).toEqual([three[0], r("family", "contains", ""), three[1], three[2]]);
    expect(insertRuleAfter(three, 2)[3]).toEqual(r("family", "contains", ""));
  });
  it("removes by position, never the last condition", () => {
    expect(removeRule(three, 1)).toEqual([three[0], three[2]]);
    expect(removeRule([three[0]!], 0)).toEqual([three[0]]);
    expect(removeRule(three, 7)).toEqual(three);
  });
  it.each<[number, number, { row: number; control: "remove" | "add" }]>([
    [1, 2, { row: 1, control: "remove" }],
    [2, 2, { row: 1, control: "remove" }],
    [0, 1, { row: 0, control: "add" }],
    [1, 1, { row: 0, control: "add" }],
  ])("after removing row %i with %i left the focus goes to %o", (index, left, expected) =>
    expect(focusAfterRemoval(index, left)).toEqual(expected));
  it("hands back the trimmed name and the rules untrimmed", () => {
    expect(savedValue({ name: "  Sans  ", matchAll: false, rules: [r("family", "contains", " Sans ")] })).toEqual({
      name: "Sans",
      match_all: false,
      rules: [r("family", "contains", " Sans ")],
    });
  });
});

describe("summary", () => {
  const fonts = [
    face({ family: "Inter", style: "Regular", weight: 400 }),
    face({ family: "Inter", style: "Bold", weight: 700 }),
    face({ family: "inter", style: "Black", weight: 900 }),
    face({ family: "Lora", weight: 400, is_active: false }),
    ...["Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"].map((family) => face({ family, designer: "Team" })),
  ];

  it("no complete condition matches nothing", () => {
    expect(sheetSummary(fonts, true, [r("family", "contains", " ")])).toEqual({ faces: 0, families: 0, names: [] });
    expect(summaryText(summaryLine(sheetSummary(fonts, true, [])))).toBe("No fonts match these conditions.");
  });
  it("with match any, an incomplete condition is left out instead of matching everything", () => {
    const s = sheetSummary(fonts, false, [r("family", "is", "lora"), r("family", "contains", "")]);
    expect(s).toEqual({ faces: 1, families: 1, names: ["Lora"] });
  });
  it("names differing in case count once as a family and stand twice in the names", () => {
    const s = sheetSummary(fonts, true, [r("family", "begins_with", "inter")], new Intl.Collator("en"));
    expect(s.faces).toBe(3);
    expect(s.families).toBe(1);
    expect(s.names).toEqual(["inter", "Inter"]);
  });
  it("two faces of one family", () => {
    const line = summaryLine(sheetSummary(fonts, true, [r("family", "is", "Inter"), r("weight", "less_than", "800")]), en);
    expect(summaryText(line)).toBe("Matches 1 family (2 styles): Inter");
    expect(line).toMatchObject({ kind: "matches", families: "1" });
  });
  it("seven families list six names and one more", () => {
    const line = summaryLine(sheetSummary(fonts, true, [r("designer", "is", "team")], new Intl.Collator("en")), en);
    expect(summaryText(line)).toBe("Matches 7 families (7 styles): Alpha, Bravo, Charlie, Delta, Echo, Foxtrot, and 1 more");
  });
  it("one style of one family, and counts with digit grouping", () => {
    expect(summaryText(summaryLine({ faces: 1, families: 1, names: ["Lora"] }, en))).toBe("Matches 1 family (1 style): Lora");
    expect(summaryText(summaryLine({ faces: 12345, families: 1200, names: [] }, en))).toBe("Matches 1,200 families (12,345 styles): ");
  });
});
