// The smart-collection sheet: name, all/any and the list of conditions, with
// a live summary of what they match. It edits a private copy and hands the
// result back; the main window stores it and closes the sheet.
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import "./sheet.css";
import { PlusIcon } from "../components/Icon";
import { operatorLabel, smartFieldOrder, smartFields } from "../model/smartRules";
import type { SmartField, SmartOp, SmartRule } from "../model/types";
import type { SmartCollectionSheetProps } from "../components/mountPoints";
import {
  canSave,
  focusAfterRemoval,
  initialSheetState,
  insertRuleAfter,
  isEditing,
  removeRule,
  savedValue,
  setRuleField,
  setRuleOp,
  setRuleValue,
  sheetSummary,
  summaryLine,
  type SheetState,
} from "../model/sheet/smartSheet";


interface RuleRowProps {
  rule: SmartRule;
  onField: (field: SmartField) => void;
  onOp: (op: SmartOp) => void;
  onValue: (value: string) => void;
  onRemove?: () => void;
  onAdd: () => void;
  removeRef: (el: HTMLButtonElement | null) => void;
  addRef: (el: HTMLButtonElement | null) => void;
}

export function RuleRow({ rule, onField, onOp, onValue, onRemove, onAdd, removeRef, addRef }: RuleRowProps) {
  const spec = smartFields[rule.field] ?? smartFields.family;
  return (
    <div className="ss-rule" role="group" aria-label="Condition">
      <select className="select ss-menu" aria-label="Attribute" value={rule.field} onChange={(e) => onField(e.target.value as SmartField)}>
        {smartFieldOrder.map((f) => (
          <option key={f} value={f}>
            {smartFields[f].label}
          </option>
        ))}
      </select>
      <select
        className="select ss-menu"
        aria-label="Comparison"
        value={rule.op}
        disabled={spec.ops.length < 2}
        onChange={(e) => onOp(e.target.value as SmartOp)}
      >
        {spec.ops.map((op) => (
          <option key={op} value={op}>
            {operatorLabel(rule.field, op)}
          </option>
        ))}
      </select>
      {spec.type === "enum" ? (
        <select className="select ss-value" aria-label="Value" value={rule.value} onChange={(e) => onValue(e.target.value)}>
          {(spec.options ?? []).map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      ) : (
        <input
          className="field ss-value"
          aria-label="Value"
          type={spec.type === "number" ? "number" : "text"}
          placeholder={spec.type === "number" ? "400" : "Text"}
          value={rule.value}
          spellCheck={false}
          onChange={(e) => onValue(e.target.value)}
        />
      )}
      <button
        ref={removeRef}
        type="button"
        className="round-button ss-remove"
        aria-label="Remove condition"
        title="Remove condition"
        disabled={!onRemove}
        onClick={onRemove}
      >
        <span className="ss-bar" aria-hidden="true" />
      </button>
      <button ref={addRef} type="button" className="round-button ss-add" aria-label="Add condition" title="Add condition" onClick={onAdd}>
        <PlusIcon size={12} />
      </button>
    </div>
  );
}

function isTextEntry(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLInputElement)) return false;
  return el.type === "text" || el.type === "number";
}

export function SmartCollectionSheet({ initial, fonts, onSave, onCancel }: SmartCollectionSheetProps) {
  const [state, setState] = useState<SheetState>(() => initialSheetState(initial));
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const editing = isEditing(initial);
  const nameRef = useRef<HTMLInputElement>(null);
  const sheetRef = useRef<HTMLDivElement>(null);
  const removeRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const addRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const pendingFocus = useRef<{ row: number; control: "remove" | "add" } | null>(null);

  // The summary follows the faces, the match choice and the rules, not the name.
  const { matchAll, rules } = state;
  const line = useMemo(() => summaryLine(sheetSummary(fonts, matchAll, rules)), [fonts, matchAll, rules]);
  const saveable = canSave(state) && !saving;

  useLayoutEffect(() => {
    const field = nameRef.current;
    if (!field) return;
    // The name opens selected, so that typing replaces it. Until the user
    // acts in the field, it stays selected: a web view that gets the window's
    // focus back (a native menu closing, the click that opened the sheet
    // ending) may put its caret back where it was, after the name.
    let untouched = true;
    const selectName = () => {
      if (untouched && document.activeElement === field) field.select();
    };
    const touched = () => {
      untouched = false;
    };
    field.focus();
    field.select();
    const frame = requestAnimationFrame(selectName);
    window.addEventListener("focus", selectName);
    field.addEventListener("focus", selectName);
    for (const type of ["keydown", "pointerdown", "input"]) field.addEventListener(type, touched);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("focus", selectName);
      field.removeEventListener("focus", selectName);
      for (const type of ["keydown", "pointerdown", "input"]) field.removeEventListener(type, touched);
    };
  }, []);

  useLayoutEffect(() => {
    const target = pendingFocus.current;
    if (!target) return;
    pendingFocus.current = null;
    const el = (target.control === "remove" ? removeRefs.current : addRefs.current)[target.row];
    (el && !el.disabled ? el : (addRefs.current[target.row] ?? sheetRef.current))?.focus();
  });

  const save = () => {
    if (savingRef.current || !canSave(state)) return;
    const value = savedValue(state);
    const result = onSave(value.name, value.match_all, value.rules);
    if (!(result instanceof Promise)) return;
    savingRef.current = true;
    setSaving(true);
    // Once stored the main window closes the sheet; after a failure it stays
    // open with the edits and can be saved again.
    const done = () => {
      savingRef.current = false;
      setSaving(false);
    };
    result.then(done, done);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    // Nothing typed in the sheet reaches the main window's keys.
    e.stopPropagation();
    if (e.key === "Escape") {
      e.preventDefault();
      onCancel();
      return;
    }
    if (e.key === "Enter" && (e.ctrlKey || isTextEntry(e.target))) {
      e.preventDefault();
      save();
    }
  };

  const onBackdropDown = (e: MouseEvent) => {
    if (e.target === e.currentTarget) onCancel();
  };

  const edit = (rules: SmartRule[]) => setState((s) => ({ ...s, rules }));
  const remove = (index: number) => {
    const next = removeRule(state.rules, index);
    if (next.length === state.rules.length) return;
    pendingFocus.current = focusAfterRemoval(index, next.length);
    edit(next);
  };

  return (
    <div className="sheet-backdrop ss-backdrop" onMouseDown={onBackdropDown} data-mount="smart-collection-sheet">
      <div
        ref={sheetRef}
        className="sheet ss-sheet"
        role="dialog"
        aria-modal="true"
        aria-labelledby="smart-sheet-title"
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <div className="ss-header">
          <h2 id="smart-sheet-title" className="ss-title">
            {editing ? "Edit Smart Collection" : "New Smart Collection"}
          </h2>
          <label className="ss-name">
            <span className="secondary ss-label">Name</span>
            <input
              ref={nameRef}
              className="field ss-name-field"
              type="text"
              aria-label="Smart collection name"
              value={state.name}
              spellCheck={false}
              onChange={(e) => {
                const name = e.target.value;
                setState((s) => ({ ...s, name }));
              }}
            />
          </label>
          <div className="ss-match">
            <span>Match</span>
            <select
              className="select"
              aria-label="Match all or any rules"
              value={state.matchAll ? "all" : "any"}
              onChange={(e) => {
                const all = e.target.value === "all";
                setState((s) => ({ ...s, matchAll: all }));
              }}
            >
              <option value="all">all</option>
              <option value="any">any</option>
            </select>
            <span>of the following conditions:</span>
          </div>
        </div>
        <div className="scroll-area ss-middle">
          <div className="ss-rules">
            {state.rules.map((rule, i) => (
              <RuleRow
                key={i}
                rule={rule}
                onField={(field) => edit(setRuleField(state.rules, i, field))}
                onOp={(op) => edit(setRuleOp(state.rules, i, op))}
                onValue={(value) => edit(setRuleValue(state.rules, i, value))}
                onRemove={state.rules.length > 1 ? () => remove(i) : undefined}
                onAdd={() => edit(insertRuleAfter(state.rules, i))}
                removeRef={(el) => (removeRefs.current[i] = el)}
                addRef={(el) => (addRefs.current[i] = el)}
              />
            ))}
          </div>
        </div>
        <div className="ss-footer">
          <p className="secondary ss-summary" aria-live="polite" data-testid="smart-summary">
            {line.kind === "none" ? (
              line.text
            ) : (
              <>
                Matches <strong className="ss-count">{line.families}</strong>
                {line.rest}
                <span className="tertiary">{line.names}</span>
              </>
            )}
          </p>
          <div className="ss-buttons">
            <button type="button" className="push-button ss-button" onClick={onCancel}>
              Cancel
            </button>
            <button type="button" className="push-button primary ss-button" disabled={!saveable} onClick={save}>
              {editing ? "Save" : "Create"}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
