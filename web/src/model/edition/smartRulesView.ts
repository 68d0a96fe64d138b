// The deactivation rules view's values: the rule kinds offered, the rule in
// effect, the preview line and the texts of the confirmation and the toasts.
import type { ActivationReport, Collection, DeactivationRule, RulePreview } from "../types";
import { requestKey } from "./answerGuard";

export type OfferedRuleKind = "keep_only_project" | "keep_only_google_fonts";

export const ruleKindChoices: ReadonlyArray<{ value: OfferedRuleKind; label: string }> = [
  { value: "keep_only_project", label: "Keep only a collection active" },
  { value: "keep_only_google_fonts", label: "Keep only Google Fonts active" },
];

/**
 * The collection in effect: the chosen one while the snapshot still has it,
 * otherwise the first collection (or none), so the menu never shows a choice
 * that the rule does not use.
 */
export function effectiveCollectionId(chosen: string, collections: readonly Collection[]): string {
  if (chosen !== "" && collections.some((c) => c.id === chosen)) return chosen;
  return collections[0]?.id ?? "";
}

export function currentRule(kind: string, collectionId: string): DeactivationRule | null {
  if (kind === "keep_only_google_fonts") return { kind: "keep_only_google_fonts" };
  if (collectionId === "") return null;
  return { kind: "keep_only_project", collection_id: collectionId };
}

export function ruleKey(rule: DeactivationRule | null): string | null {
  return rule === null ? null : requestKey(rule);
}

/** A preview as the view keeps it: with the rule it was asked for. */
export interface KeptPreview {
  key: string;
  rule: DeactivationRule;
  preview: RulePreview;
}

/** The preview shown for the rule in effect, or none when it was made for another rule. */
export function shownPreview(kept: KeptPreview | null, current: DeactivationRule | null): KeptPreview | null {
  return kept !== null && kept.key === ruleKey(current) ? kept : null;
}

export function previewCount(kept: KeptPreview | null): number {
  return kept?.preview.fonts_to_deactivate?.length ?? 0;
}

export function previewLine(preview: RulePreview, format: Intl.NumberFormat = new Intl.NumberFormat()): string {
  const n = preview.fonts_to_deactivate.length;
  if (n === 0) return "Nothing to deactivate.";
  const mb = Math.floor(preview.estimated_additional_memory_saved_mb + 0.5);
  return `${format.format(n)} fonts would be deactivated · ~${mb} MB saved`;
}

export function applyQuestion(n: number, format: Intl.NumberFormat = new Intl.NumberFormat()): string {
  return `Deactivate ${format.format(n)} fonts? You can reactivate them at any time.`;
}

export function applyOutcome(report: ActivationReport, n: number, format: Intl.NumberFormat = new Intl.NumberFormat()): { text: string; kind: "success" | "error" } {
  const failures = report.failures ?? [];
  if (failures.length > 0) return { text: `Deactivated with ${failures.length} problems: ${failures[0]}`, kind: "error" };
  return { text: `Deactivated ${format.format(n)} fonts`, kind: "success" };
}
