// Deactivation rules: choose a rule, preview what it would switch off, and
// apply it after a confirmation. A preview belongs to the rule it was asked
// for: it is shown, and Apply is armed, only while that rule is in effect.
import { useRef, useState } from "react";
import { applyRule, errorText, previewRule } from "../bridge";
import type { EditionRenderArgs } from "../main/edition";
import { askConfirmation } from "../main/shellServices";
import { mergeActivationReport } from "../model/main/activation";
import { AnswerGuard } from "../model/edition/answerGuard";
import {
  applyOutcome,
  applyQuestion,
  currentRule,
  effectiveCollectionId,
  previewCount,
  previewLine,
  ruleKey,
  ruleKindChoices,
  shownPreview,
  type KeptPreview,
  type OfferedRuleKind,
} from "../model/edition/smartRulesView";
import { SettingsRow } from "../settings/controls";
import { EditionViewFrame } from "./EditionViewFrame";

export function SmartRulesView({ snapshot, setSnapshot, toast }: EditionRenderArgs) {
  const [ruleKind, setRuleKind] = useState<OfferedRuleKind>("keep_only_project");
  const [chosenCollection, setChosenCollection] = useState(() => snapshot.collections[0]?.id ?? "");
  const [kept, setKept] = useState<KeptPreview | null>(null);
  const [applying, setApplying] = useState(false);
  const applyingRef = useRef(false);
  const guard = useRef(new AnswerGuard()).current;

  // The menu shows, and the rule uses, the collection in effect.
  const collectionId = effectiveCollectionId(chosenCollection, snapshot.collections);
  const rule = currentRule(ruleKind, collectionId);
  const key = ruleKey(rule);
  const keyRef = useRef(key);
  keyRef.current = key;
  const preview = shownPreview(kept, rule);
  const count = previewCount(preview);

  const runPreview = async () => {
    if (!rule || key === null || applyingRef.current) return;
    const ticket = guard.begin(key);
    try {
      const answer = await previewRule(rule);
      if (guard.accepts(ticket, keyRef.current)) setKept({ key: ticket.key, rule, preview: answer });
    } catch (failure) {
      if (guard.accepts(ticket, keyRef.current)) toast(errorText(failure), "error");
    }
  };

  const apply = async () => {
    // The rule applied is the one the preview and the confirmation name.
    const confirmed = preview;
    if (applyingRef.current || !confirmed || previewCount(confirmed) === 0) return;
    const n = previewCount(confirmed);
    if (!(await askConfirmation(applyQuestion(n), "Apply Smart Rule", "Deactivate"))) return;
    if (applyingRef.current || keyRef.current !== confirmed.key) return;
    applyingRef.current = true;
    setApplying(true);
    guard.invalidate();
    try {
      const report = await applyRule(confirmed.rule);
      setSnapshot((current) => mergeActivationReport(current, report));
      setKept(null);
      const outcome = applyOutcome(report, n);
      toast(outcome.text, outcome.kind);
    } catch (failure) {
      toast(errorText(failure), "error");
    } finally {
      applyingRef.current = false;
      setApplying(false);
    }
  };

  return (
    <EditionViewFrame>
      <div className="settings-group">
        <SettingsRow label="Rule">
          <select
            className="select ed-select"
            aria-label="Rule"
            value={ruleKind}
            onChange={(e) => {
              setRuleKind(e.target.value as OfferedRuleKind);
              setKept(null);
            }}
          >
            {ruleKindChoices.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </select>
        </SettingsRow>
        {ruleKind === "keep_only_project" ? (
          <SettingsRow label="Collection">
            {snapshot.collections.length > 0 ? (
              <select
                className="select ed-select"
                aria-label="Collection"
                value={collectionId}
                onChange={(e) => {
                  setChosenCollection(e.target.value);
                  setKept(null);
                }}
              >
                {snapshot.collections.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </select>
            ) : (
              <span className="secondary ed-hint">Create a collection first.</span>
            )}
          </SettingsRow>
        ) : null}
      </div>
      <p className="secondary ed-note">The desktop’s own fonts are never deactivated; other system fonts can be.</p>
      <div className="ed-actions">
        {preview ? (
          <span className="secondary ed-preview" role="status">
            {previewLine(preview.preview)}
          </span>
        ) : null}
        <button type="button" className="push-button" disabled={!rule || applying} onClick={() => void runPreview()}>
          Preview
        </button>
        <button type="button" className="push-button primary" disabled={count === 0 || applying} onClick={() => void apply()}>
          {applying ? "Applying…" : "Apply"}
        </button>
      </div>
    </EditionViewFrame>
  );
}
