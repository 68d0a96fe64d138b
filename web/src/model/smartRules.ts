// What a smart collection's rules mean. The backend stores rules without
// interpreting them; the page alone decides whether a face satisfies one.
import { formatExtension, scriptTable } from "./formatters";
import type { Font, SmartCollection, SmartField, SmartOp, SmartRule } from "./types";

export type SmartFieldType = "text" | "enum" | "number";

export interface SmartFieldSpec {
  label: string;
  type: SmartFieldType;
  ops: readonly SmartOp[];
  options?: ReadonlyArray<{ value: string; label: string }>;
}

const textOps: readonly SmartOp[] = ["contains", "not_contains", "is", "is_not", "begins_with", "ends_with"];
const numberOps: readonly SmartOp[] = ["is", "greater_than", "less_than"];
const enumOps: readonly SmartOp[] = ["is", "is_not"];

/**
 * The Format field's choices: every format the library can hold, one choice
 * per kind, with the file extensions that kind is stored under.
 */
export const formatChoices: ReadonlyArray<{ value: string; label: string; extensions: readonly string[] }> = [
  { value: "ttf", label: "TrueType (.ttf)", extensions: ["ttf"] },
  { value: "otf", label: "OpenType (.otf)", extensions: ["otf"] },
  { value: "ttc", label: "TrueType Collection (.ttc)", extensions: ["ttc"] },
  { value: "otc", label: "OpenType Collection (.otc)", extensions: ["otc"] },
  { value: "woff", label: "WOFF", extensions: ["woff"] },
  { value: "woff2", label: "WOFF2", extensions: ["woff2"] },
  { value: "dfont", label: "Datafork (.dfont)", extensions: ["dfont"] },
  { value: "type1", label: "PostScript Type 1 (.pfa, .pfb, .t1)", extensions: ["pfa", "pfb", "t1"] },
  { value: "cff", label: "Bare CFF (.cff)", extensions: ["cff"] },
  { value: "pcf", label: "PCF Bitmap (.pcf)", extensions: ["pcf"] },
  { value: "bdf", label: "BDF Bitmap (.bdf)", extensions: ["bdf"] },
  { value: "otb", label: "OpenType Bitmap (.otb)", extensions: ["otb"] },
  { value: "fon", label: "Windows Bitmap (.fon, .fnt)", extensions: ["fon", "fnt"] },
  { value: "pfr", label: "Portable Font Resource (.pfr)", extensions: ["pfr"] },
];

export const smartFields: Readonly<Record<SmartField, SmartFieldSpec>> = {
  family: { label: "Family Name", type: "text", ops: textOps },
  style: { label: "Style Name", type: "text", ops: textOps },
  postscript_name: { label: "PostScript Name", type: "text", ops: textOps },
  designer: { label: "Designer", type: "text", ops: textOps },
  license: { label: "License", type: "text", ops: ["contains", "not_contains"] },
  language: {
    label: "Language",
    type: "enum",
    ops: enumOps,
    options: scriptTable.map((row) => ({ value: row.id, label: row.label })),
  },
  source: {
    label: "Source",
    type: "enum",
    ops: enumOps,
    options: [
      { value: "system", label: "System" },
      { value: "local", label: "User" },
      { value: "google_fonts", label: "Google Fonts" },
    ],
  },
  status: {
    label: "Status",
    type: "enum",
    ops: ["is"],
    options: [
      { value: "active", label: "Active" },
      { value: "inactive", label: "Inactive" },
    ],
  },
  kind: {
    label: "Kind",
    type: "enum",
    ops: enumOps,
    options: [
      { value: "variable", label: "Variable" },
      { value: "fixed_width", label: "Fixed Width" },
      { value: "italic", label: "Italic" },
      { value: "protected", label: "System Protected" },
    ],
  },
  format: {
    label: "Format",
    type: "enum",
    ops: enumOps,
    options: formatChoices.map(({ value, label }) => ({ value, label })),
  },
  weight: { label: "Weight", type: "number", ops: numberOps },
  glyph_count: { label: "Glyph Count", type: "number", ops: numberOps },
};

/** The order in which the editor offers the fields. */
export const smartFieldOrder: readonly SmartField[] = [
  "family",
  "style",
  "postscript_name",
  "designer",
  "language",
  "kind",
  "status",
  "source",
  "format",
  "weight",
  "glyph_count",
  "license",
];

const operatorLabels: Readonly<Record<SmartOp, string>> = {
  contains: "contains",
  not_contains: "does not contain",
  is: "is",
  is_not: "is not",
  begins_with: "begins with",
  ends_with: "ends with",
  greater_than: "is greater than",
  less_than: "is less than",
};

export function operatorLabel(field: SmartField, op: SmartOp): string {
  if (field === "language") return op === "is" ? "includes" : "does not include";
  return operatorLabels[op] ?? op;
}

function fieldSpec(field: string): SmartFieldSpec | undefined {
  return Object.hasOwn(smartFields, field) ? smartFields[field as SmartField] : undefined;
}

/** A new condition: the field's first operator and its starting value. */
export function defaultRule(field: SmartField = "family"): SmartRule {
  const spec = smartFields[field];
  const value = spec.type === "enum" ? spec.options![0]!.value : spec.type === "number" ? "400" : "";
  return { field, op: spec.ops[0]!, value };
}

/** The text a text rule tests; an absent optional value is the empty text. */
export function ruleText(face: Font, field: SmartField): string {
  switch (field) {
    case "family":
    case "style":
    case "postscript_name":
    case "designer":
    case "license":
      return face[field] ?? "";
    default:
      return "";
  }
}

/** The test of an enum rule before negation. */
export function matchesEnumRule(face: Font, field: SmartField, value: string): boolean {
  switch (field) {
    case "language":
      return (face.scripts ?? []).includes(value);
    case "source":
      return face.source === value;
    case "status":
      return value === "active" ? face.is_active : !face.is_active;
    case "kind":
      if (value === "variable") return face.is_variable;
      if (value === "fixed_width") return face.is_monospaced;
      if (value === "italic") return face.is_italic;
      return face.is_system_protected;
    case "format": {
      const choice = formatChoices.find((c) => c.value === value);
      // A value that is no choice (a rule written by hand) keeps its plain suffix test.
      if (!choice) return face.path.toLowerCase().endsWith("." + value);
      return choice.extensions.includes(formatExtension(face.path));
    }
    default:
      return false;
  }
}

// Decimal notation only: an optional sign, digits with an optional fraction,
// an optional exponent. Number() alone would also take "0x1F", "Infinity"
// and "0b11".
const decimalNumber = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/** The rule's value as a number: blank reads as 0; anything but a finite decimal number is NaN. */
export function ruleNumber(value: string): number {
  const trimmed = value.trim();
  if (trimmed === "") return 0;
  if (!decimalNumber.test(trimmed)) return Number.NaN;
  const number = Number(trimmed);
  return Number.isFinite(number) ? number : Number.NaN;
}

// The white space JavaScript's trim removes is the same set the rule values
// are trimmed of (spaces, tabs, line ends and the other Unicode spaces).
export function matchesRule(face: Font, rule: SmartRule): boolean {
  const spec = fieldSpec(rule.field);
  if (!spec) return false;
  const value = typeof rule.value === "string" ? rule.value : String(rule.value ?? "");
  if (spec.type === "enum") {
    const hit = matchesEnumRule(face, rule.field, value);
    return rule.op === "is_not" ? !hit : hit;
  }
  if (spec.type === "number") {
    const wanted = ruleNumber(value);
    if (Number.isNaN(wanted)) return false;
    const actual = rule.field === "weight" ? face.weight : face.glyph_count;
    if (rule.op === "greater_than") return actual > wanted;
    if (rule.op === "less_than") return actual < wanted;
    return actual === wanted;
  }
  const a = ruleText(face, rule.field).toLowerCase();
  const b = value.trim().toLowerCase();
  switch (rule.op) {
    case "contains":
      return a.includes(b);
    case "not_contains":
      return !a.includes(b);
    case "is":
      return a === b;
    case "is_not":
      return a !== b;
    case "begins_with":
      return a.startsWith(b);
    case "ends_with":
      return a.endsWith(b);
    default:
      return false;
  }
}

/** No rules match nothing; otherwise every rule (match_all) or at least one. */
export function matchesSmartCollection(face: Font, collection: Pick<SmartCollection, "rules" | "match_all">): boolean {
  const rules = collection.rules ?? [];
  if (rules.length === 0) return false;
  return collection.match_all ? rules.every((rule) => matchesRule(face, rule)) : rules.some((rule) => matchesRule(face, rule));
}
