// Web export: pick one of your own families, a character set and a format,
// and get its @font-face rules and font-family snippet to copy.
import { useMemo, useRef, useState } from "react";
import { errorText, webExport } from "../bridge";
import type { EditionRenderArgs } from "../main/edition";
import { styleCountLabel } from "../model/formatters";
import { AnswerGuard, type RequestTicket } from "../model/edition/answerGuard";
import {
  charsetChoices,
  chosenFamily,
  exportCandidates,
  exportRequest,
  exportRequestKey,
  exportSuggestions,
  familyFieldText,
  formatChoices,
} from "../model/edition/webExport";
import type { CharsetPreset, WebExport, WebFontFormat } from "../model/types";
import { SegmentedControl, SettingsRow } from "../settings/controls";
import { CodeBlock, EditionViewFrame } from "./EditionViewFrame";

export function WebExportView({ snapshot, toast }: Pick<EditionRenderArgs, "snapshot" | "toast">) {
  const [query, setQuery] = useState("");
  const [chosenKey, setChosenKey] = useState<string | null>(null);
  const [preset, setPreset] = useState<CharsetPreset>("latin_basic");
  const [format, setFormat] = useState<WebFontFormat>("woff2");
  const [result, setResult] = useState<WebExport | null>(null);
  const guard = useRef(new AnswerGuard()).current;

  const candidates = useMemo(() => exportCandidates(snapshot.fonts), [snapshot.fonts]);
  const chosen = chosenFamily(candidates, chosenKey);
  const suggestions = chosen ? [] : exportSuggestions(candidates, query);
  const request = exportRequest(chosen, preset, format);
  // The key of what the view asks for now; an answer made for anything else is dropped.
  const currentKey = exportRequestKey(request);
  const currentKeyRef = useRef(currentKey);
  currentKeyRef.current = currentKey;

  const generate = async () => {
    if (!request || currentKey === null) return;
    const ticket: RequestTicket = guard.begin(currentKey);
    try {
      const answer = await webExport(request.fontIds, request.preset, request.format);
      if (guard.accepts(ticket, currentKeyRef.current)) setResult(answer);
    } catch (failure) {
      if (guard.accepts(ticket, currentKeyRef.current)) toast(errorText(failure), "error");
    }
  };

  const copy = (code: string) => {
    if (!navigator.clipboard?.writeText) return;
    navigator.clipboard.writeText(code).then(
      () => toast("Copied", "success"),
      () => {},
    );
  };

  return (
    <EditionViewFrame>
      <div className="settings-group">
        <SettingsRow label="Family">
          <input
            className="field ed-field"
            type="search"
            placeholder="Search your fonts"
            aria-label="Family"
            spellCheck={false}
            value={familyFieldText(chosen, query)}
            onChange={(e) => {
              setQuery(e.target.value);
              setChosenKey(null);
              setResult(null);
              guard.invalidate();
            }}
          />
        </SettingsRow>
        {!chosen ? (
          <div className="ed-suggestions" role="listbox" aria-label="Families">
            {suggestions.length === 0 ? (
              <div className="secondary ed-none">No matching families.</div>
            ) : (
              suggestions.map((g) => (
                <button
                  key={g.key}
                  type="button"
                  role="option"
                  aria-selected={false}
                  className="sidebar-item ed-suggestion"
                  onClick={() => {
                    setChosenKey(g.key);
                    setQuery("");
                  }}
                >
                  <span className="ed-ellipsis">{g.name}</span>
                  <span className="tertiary ed-count">{styleCountLabel(g.fonts.length)}</span>
                </button>
              ))
            )}
          </div>
        ) : null}
        <SettingsRow label="Characters">
          <SegmentedControl label="Character set" value={preset} options={charsetChoices} onChange={setPreset} />
        </SettingsRow>
        <SettingsRow label="Format">
          <SegmentedControl label="Format" value={format} options={formatChoices} onChange={setFormat} />
        </SettingsRow>
      </div>
      <div className="ed-actions">
        <button type="button" className="push-button primary" disabled={!chosen} onClick={() => void generate()}>
          Generate CSS
        </button>
      </div>
      {result ? (
        <>
          <CodeBlock title="@font-face" code={result.font_face_css} onCopy={copy} />
          <CodeBlock title="Tailwind config" code={result.tailwind_config_snippet} onCopy={copy} />
        </>
      ) : null}
    </EditionViewFrame>
  );
}
