// The catalogue inspector: one Google Fonts family with its install or
// remove button, the specimen page, an editable preview in the whole family
// with sliders for its axes, its styles and its facts.
import { useState, type CSSProperties } from "react";
import "./catalog.css";
import { DownloadIcon, ExternalIcon } from "../components/Icon";
import { AxisSliders, InfoRow, InspectorPanel, InspectorSection, variationSettings } from "../components/inspectorParts";
import { catalogSampleText, useCatalogPreview } from "../components/preview/catalogPreview";
import { useFitHeight } from "../components/useFitHeight";
import { catalogPreviewText } from "../model/main/catalogRequests";
import type { CatalogInspectorProps } from "../components/mountPoints";
import { catalogInfoRows, inspectorMeta, inspectorNote, uninstallLabel, variantStyles } from "../model/catalog/catalogBrowser";

const axesRequest = { mode: "axes" } as const;

export function CatalogInspector({ entry, previewText, onPreviewText, installing, onInstall, onUninstall, onOpenWeb }: CatalogInspectorProps) {
  // The axis values belong to the family shown; another family starts afresh.
  const [axes, setAxes] = useState<{ family: string; values: ReadonlyMap<string, number> }>({ family: entry.family, values: new Map() });
  const values = axes.family === entry.family ? axes.values : new Map<string, number>();
  if (axes.family !== entry.family) setAxes({ family: entry.family, values });
  const preview = useCatalogPreview(entry, true, axesRequest);
  const state = preview.state === "idle" ? "loading" : "ready";
  const settings = variationSettings(values);
  const previewStyle: CSSProperties = { fontFamily: preview.fontFamily, fontVariationSettings: settings === "" ? undefined : settings };
  const note = inspectorNote(entry);
  // A family without a script of the text's letters shows its own glyphs;
  // what the user types is shown as typed until the field is left.
  const [typing, setTyping] = useState(false);
  const previewValue = typing ? previewText : catalogPreviewText(entry, previewText);
  const previewRef = useFitHeight<HTMLTextAreaElement>([previewValue, state, preview.fontFamily, settings]);
  return (
    <InspectorPanel>
      <div data-mount="catalog-inspector">
        <h2 className="ci-name">{entry.family}</h2>
        <div className="secondary ci-meta">{inspectorMeta(entry)}</div>
        <div className="ci-buttons">
          {entry.is_installed ? (
            <button type="button" className="push-button" disabled={installing} onClick={onUninstall}>
              {installing ? <span className="spinner" aria-hidden="true" /> : null}
              {uninstallLabel(entry)}
            </button>
          ) : (
            <button type="button" className="push-button primary" disabled={installing} onClick={onInstall}>
              {installing ? <span className="spinner" aria-hidden="true" /> : <DownloadIcon size={13} />}
              {installing ? "Installing…" : "Install"}
            </button>
          )}
          <button type="button" className="push-button" onClick={onOpenWeb}>
            <ExternalIcon size={12} /> Google Fonts
          </button>
        </div>
        {note ? <p className="secondary ci-note">{note}</p> : null}
        <textarea
          ref={previewRef}
          className="sample ci-preview"
          data-state={state}
          rows={3}
          spellCheck={false}
          aria-label="Preview text"
          value={previewValue}
          placeholder={catalogSampleText(entry)}
          style={previewStyle}
          onChange={(e) => {
            setTyping(true);
            onPreviewText(e.target.value);
          }}
          onBlur={() => setTyping(false)}
        />
      </div>
      {entry.axes.length > 0 ? (
        <InspectorSection title="Variable Axes">
          <AxisSliders
            axes={entry.axes}
            values={values}
            onChange={(tag, value) =>
              setAxes((a) => {
                const next = new Map(a.family === entry.family ? a.values : []);
                next.set(tag, value);
                return { family: entry.family, values: next };
              })
            }
          />
        </InspectorSection>
      ) : null}
      <InspectorSection title="Styles">
        <div className="ci-styles scroll-area">
          {variantStyles(entry.variants).map((s) => (
            <div key={s.key} className="ci-style">
              <span
                className="sample"
                data-state={state}
                style={{ fontFamily: preview.fontFamily, fontWeight: s.weight, fontStyle: s.italic ? "italic" : "normal" }}
              >
                {s.label}
              </span>
              <span className="secondary ci-style-weight">{s.weight}</span>
            </div>
          ))}
        </div>
      </InspectorSection>
      <InspectorSection title="Info">
        {catalogInfoRows(entry).map((r) => (
          <InfoRow key={r.label} label={r.label} value={r.value} />
        ))}
      </InspectorSection>
    </InspectorPanel>
  );
}
