// The smart-collection sheet's editing model: a private copy of the name,
// the match choice and the conditions, the edits of the condition list, and
// the summary of what the complete conditions match. DOM-free.
import { defaultRule, matchesSmartCollection, ruleNumber, smartFields } from "../smartRules";
import type { Font, SmartCollection, SmartField, SmartOp, SmartRule } from "../types";

/** What the sheet starts from: a stored smart collection, or a new one without `id`. */
export type SheetInitial = Pick<SmartCollection, "name" | "match_all" | "rules"> & { id?: string };

export interface SheetState {
  name: string;
  matchAll: boolean;
  rules: SmartRule[];
}

export function initialSheetState(initial: SheetInitial): SheetState {
  const rules = Array.isArray(initial.rules) && initial.rules.length > 0 ? initial.rules.map((r) => ({ ...r })) : [defaultRule()];
  return { name: initial.name ?? "", matchAll: initial.match_all !== false, rules };
}

export function isEditing(initial: SheetInitial): boolean {
  return typeof initial.id === "string";
}

/**
 * A condition that cannot be tested yet: a text or number condition with no
 * value. A number condition whose value does not read as a number is just as
 * empty (the number field reports no value while its content is invalid).
 */
export function ruleIsIncomplete(rule: SmartRule): boolean {
  const spec = Object.hasOwn(smartFields, rule.field) ? smartFields[rule.field] : undefined;
  if (!spec) return true;
  if (spec.type === "enum") return false;
  const value = typeof rule.value === "string" ? rule.value : "";
  if (value.trim() === "") return true;
  return spec.type === "number" && Number.isNaN(ruleNumber(value));
}

export function canSave(state: SheetState): boolean {
  return state.name.trim() !== "" && state.rules.length > 0 && !state.rules.some(ruleIsIncomplete);
}

// --- Edits of the condition list; rows are identified by position ---------

/** A new field starts the condition afresh: its first operator and starting value. */
export function setRuleField(rules: readonly SmartRule[], index: number, field: SmartField): SmartRule[] {
  return rules.map((r, i) => (i === index ? defaultRule(field) : r));
}

export function setRuleOp(rules: readonly SmartRule[], index: number, op: SmartOp): SmartRule[] {
  return rules.map((r, i) => (i === index ? { ...r, op } : r));
}

/** The value as entered, untrimmed. */
export function setRuleValue(rules: readonly SmartRule[], index: number, value: string): SmartRule[] {
  return rules.map((r, i) => (i === index ? { ...r, value } : r));
}

/** Removes the condition at a position; the last one left stays. */
export function removeRule(rules: readonly SmartRule[], index: number): SmartRule[] {
  if (rules.length < 2 || index < 0 || index >= rules.length) return [...rules];
  return rules.filter((_, i) => i !== index);
}

/** Inserts a new "Family Name contains" condition right after a position. */
export function insertRuleAfter(rules: readonly SmartRule[], index: number): SmartRule[] {
  const at = Math.min(Math.max(index + 1, 0), rules.length);
  return [...rules.slice(0, at), defaultRule(), ...rules.slice(at)];
}

/**
 * Where the focus goes once the condition at `index` was removed, so it
 * stays inside the sheet: the row that took its place (or the new last
 * row), on its remove button while it can still be used, else on its add
 * button.
 */
export function focusAfterRemoval(index: number, remaining: number): { row: number; control: "remove" | "add" } {
  const row = Math.max(0, Math.min(index, remaining - 1));
  return { row, control: remaining > 1 ? "remove" : "add" };
}

/** What the sheet hands back on save: the trimmed name, the match choice, the rules as edited. */
export function savedValue(state: SheetState): { name: string; match_all: boolean; rules: SmartRule[] } {
  return { name: state.name.trim(), match_all: state.matchAll, rules: state.rules.map((r) => ({ ...r })) };
}

// --- Summary ----------------------------------------------------------------

export interface SheetSummary {
  faces: number;
  families: number;
  /** Distinct family names as written, in the user's locale order (case and accents count). */
  names: string[];
}

export function sheetSummary(
  fonts: readonly Font[],
  matchAll: boolean,
  rules: readonly SmartRule[],
  collator: Intl.Collator = new Intl.Collator(),
): SheetSummary {
  const complete = rules.filter((r) => !ruleIsIncomplete(r));
  if (complete.length === 0) return { faces: 0, families: 0, names: [] };
  const matched = fonts.filter((f) => matchesSmartCollection(f, { rules: complete, match_all: matchAll }));
  const lowered = new Set(matched.map((f) => f.family.toLowerCase()));
  const names = [...new Set(matched.map((f) => f.family))].sort((a, b) => collator.compare(a, b));
  return { faces: matched.length, families: lowered.size, names };
}

/** The summary line in its parts: the bold count, the rest of the sentence and the tertiary names. */
export type SummaryLine =
  | { kind: "none"; text: string }
  | { kind: "matches"; families: string; rest: string; names: string };

export function summaryLine(summary: SheetSummary, format: Intl.NumberFormat = new Intl.NumberFormat()): SummaryLine {
  if (summary.faces === 0) return { kind: "none", text: "No fonts match these conditions." };
  const familyWord = summary.families === 1 ? "family" : "families";
  const styleWord = summary.faces === 1 ? "style" : "styles";
  const shown = summary.names.slice(0, 6).join(", ");
  const more = summary.names.length > 6 ? `, and ${summary.names.length - 6} more` : "";
  return {
    kind: "matches",
    families: format.format(summary.families),
    rest: ` ${familyWord} (${format.format(summary.faces)} ${styleWord}): `,
    names: shown + more,
  };
}

export function summaryText(line: SummaryLine): string {
  return line.kind === "none" ? line.text : `Matches ${line.families}${line.rest}${line.names}`;
}
