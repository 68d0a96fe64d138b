// Planning a switch of families on or off, and folding the backend's report
// back into the snapshot.
import type { ActivationReport, FamilyGroup, LibrarySnapshot } from "./deps";

export type ActivationTarget = "activate" | "deactivate";

export const bulkConfirmThreshold = 20;

export type ActivationPlan =
  | { kind: "protected-only" }
  | {
      kind: "request";
      active: boolean;
      fontIds: string[];
      /** Number of families to name in the confirmation, when one must be asked. */
      confirmCount?: number;
    };

/**
 * Protected families are left out; with no target a family list that is all
 * active is switched off, anything else on. When switching off, the protected
 * faces of a family that mixes protected and other faces are left out of the
 * request too: the backend refuses each of them, and the report would then
 * name a failure for a family the user was allowed to switch.
 */
export function planActivation(
  families: readonly FamilyGroup[],
  target: ActivationTarget | undefined,
  confirmBulkDeactivate: boolean,
): ActivationPlan {
  const remaining = families.filter((f) => !f.isProtected);
  if (remaining.length === 0) return { kind: "protected-only" };
  const deactivate = target ? target === "deactivate" : remaining.every((f) => f.status === "active");
  const fontIds: string[] = [];
  for (const family of remaining)
    for (const face of family.fonts) if (!(deactivate && face.is_system_protected)) fontIds.push(face.id);
  const plan: ActivationPlan = { kind: "request", active: !deactivate, fontIds };
  if (deactivate && confirmBulkDeactivate && remaining.length > bulkConfirmThreshold)
    plan.confirmCount = remaining.length;
  return plan;
}

export function bulkDeactivateQuestion(count: number): string {
  return `Deactivate ${count} font families?\n\nApps won’t be able to use them until you activate them again.`;
}

/** Replaces the snapshot's faces that the report names; adds none; takes its summary. */
export function mergeActivationReport(snapshot: LibrarySnapshot, report: ActivationReport): LibrarySnapshot {
  const byId = new Map(report.fonts.map((f) => [f.id, f]));
  return {
    ...snapshot,
    fonts: byId.size === 0 ? snapshot.fonts : snapshot.fonts.map((f) => byId.get(f.id) ?? f),
    summary: report.summary,
  };
}

/** The error toast of a report with failures, or none. */
export function activationFailureText(failures: readonly string[]): string | undefined {
  if (failures.length === 0) return undefined;
  let text = "Some fonts couldn’t be changed: " + failures.slice(0, 3).join("; ");
  if (failures.length > 3) text += ` and ${failures.length - 3} more`;
  return text;
}
