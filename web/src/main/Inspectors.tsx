// The family, selection and empty inspectors, built from the inspector
// column's shared blocks.
import { useMemo, useState, type CSSProperties } from "react";
import { FolderIcon, LockIcon } from "../components/Icon";
import { useFitHeight } from "../components/useFitHeight";
import type { FamilyGroup } from "../model/families";
import { fileSizeLabel, formatKind, sampleTextFor, scriptLabels, sourceLabel, styleCountLabel } from "../model/formatters";
import type { Font } from "../model/types";
import { variationSettings } from "../model/main/cssValues";
import {
  familyStatusText,
  infoRows,
  inspectorPreviewValue,
  protectedFamilyNote,
  shownFace,
  stylePlaces,
  switchValue,
} from "../model/main/inspectorModel";
import { AxisSliders, InfoRow, InspectorPanel, InspectorSection } from "../components/inspectorParts";
import { useFacePreview } from "../components/preview/facePreview";
import { FaceSample } from "../components/preview/FaceSample";
import { ToggleSwitch } from "../components/preview/ToggleSwitch";

export interface FamilyInspectorProps {
  family: FamilyGroup;
  previewText: string;
  onPreviewText: (text: string) => void;
  onToggle: (family: FamilyGroup) => void;
  onReveal: (face: Font) => void;
  collectionNames: readonly string[];
}

export function FamilyInspector({ family, previewText, onPreviewText, onToggle, onReveal, collectionNames }: FamilyInspectorProps) {
  // Another family, or a new representative, shows its representative; an
  // activation change (new records, same ids) keeps the face the user chose.
  const [shown, setShown] = useState({ key: family.key, repId: family.rep.id, faceId: family.rep.id });
  if (shown.key !== family.key || shown.repId !== family.rep.id)
    setShown({ key: family.key, repId: family.rep.id, faceId: family.rep.id });
  const face = shownFace(family, shown.key === family.key && shown.repId === family.rep.id ? shown.faceId : family.rep.id);
  const setShownFaceId = (faceId: string) => setShown((s) => ({ ...s, faceId }));
  // The sliders start at the defaults whenever the shown face changes.
  const [axes, setAxes] = useState<{ faceId: string; values: ReadonlyMap<string, number> }>({ faceId: face.id, values: new Map() });
  if (axes.faceId !== face.id) setAxes({ faceId: face.id, values: new Map() });
  const axisValues = axes.faceId === face.id ? axes.values : new Map<string, number>();
  const setAxisValues = (update: (m: ReadonlyMap<string, number>) => ReadonlyMap<string, number>) =>
    setAxes((a) => ({ faceId: a.faceId, values: update(a.values) }));
  const preview = useFacePreview(face, true);
  // A face that maps no letter of the preference text shows its own sample;
  // what the user types is shown as typed until the field is left.
  const [typing, setTyping] = useState(false);
  const previewValue = inspectorPreviewValue(face, previewText, typing, sampleTextFor);
  const places = useMemo(() => stylePlaces(family, sourceLabel), [family]);
  const settings = variationSettings(axisValues);
  const previewRef = useFitHeight<HTMLTextAreaElement>([previewValue, preview.state, preview.fontFamily, settings]);
  const previewStyle: CSSProperties = {
    ...preview.faceStyle,
    fontFamily: preview.fontFamily,
    fontVariationSettings: settings === "" ? undefined : settings,
    opacity: face.is_active ? undefined : 0.75,
  };
  return (
    <InspectorPanel>
      <div className="mw-inspector-head">
        <div className="mw-inspector-title">
          <h2 className="mw-ellipsis mw-selectable">{family.name}</h2>
          <div className="secondary mw-small">
            {styleCountLabel(family.fonts.length)} · {family.sources.map(sourceLabel).join(", ")}
          </div>
        </div>
        <div className="secondary mw-small mw-inspector-status">
          {family.isProtected ? (
            <span title={protectedFamilyNote}>
              <LockIcon size={11} /> System
            </span>
          ) : (
            <>
              <span>{familyStatusText(family)}</span>
              <ToggleSwitch value={switchValue(family)} label={`Activate ${family.name}`} onChange={() => onToggle(family)} />
            </>
          )}
        </div>
      </div>
      <textarea
        ref={previewRef}
        className="sample mw-preview"
        data-state={preview.state === "failed" ? "ready" : preview.state}
        rows={3}
        spellCheck={false}
        aria-label="Preview text"
        value={previewValue}
        placeholder={face.sample_text}
        style={previewStyle}
        onChange={(e) => {
          setTyping(true);
          onPreviewText(e.target.value);
        }}
        onBlur={() => setTyping(false)}
      />
      {face.axes.length > 0 ? (
        <InspectorSection title="Variable Axes">
          <AxisSliders
            axes={face.axes}
            values={axisValues}
            onChange={(tag, value) =>
              setAxisValues((m) => {
                const next = new Map(m);
                next.set(tag, value);
                return next;
              })
            }
          />
        </InspectorSection>
      ) : null}
      <InspectorSection title="Styles">
        <div className="mw-styles scroll-area">
          {family.fonts.map((f) => {
            const place = places.get(f.id);
            return (
              <button
                key={f.id}
                type="button"
                className="row mw-style-row"
                data-selected={f.id === face.id}
                onClick={() => setShownFaceId(f.id)}
              >
                <span className="mw-dot" data-on={f.is_active} title={f.is_active ? "Active" : "Inactive"} />
                <FaceSample font={f} text={f.style} enabled className="mw-ellipsis mw-grow" />
                {place ? (
                  <span className="secondary mw-small mw-ellipsis mw-style-place" title={place.folder}>
                    {place.label}
                  </span>
                ) : null}
                <span className="secondary mw-num mw-small">{f.weight}</span>
              </button>
            );
          })}
        </div>
      </InspectorSection>
      <InspectorSection title="Info">
        {infoRows(face, collectionNames, { formatKind, scriptLabels, fileSizeLabel }).map((r) => (
          <InfoRow key={r.label} label={r.label} value={r.value} />
        ))}
        <InfoRow
          label="Location"
          value={
            <>
              <span className="secondary mw-location" title={face.path}>
                {face.path}
              </span>
              <button type="button" className="push-button mw-reveal" onClick={() => onReveal(face)}>
                <FolderIcon size={12} /> Show in File Manager
              </button>
            </>
          }
        />
      </InspectorSection>
      {face.license ? (
        <InspectorSection title="License">
          <p className="secondary mw-license mw-selectable">{face.license}</p>
        </InspectorSection>
      ) : null}
    </InspectorPanel>
  );
}

export function SelectionInspector({
  families,
  onActivate,
  onDeactivate,
}: {
  families: readonly FamilyGroup[];
  onActivate: () => void;
  onDeactivate: () => void;
}) {
  const faces = families.reduce((n, f) => n + f.fonts.length, 0);
  const switchable = families.some((f) => !f.isProtected);
  return (
    <InspectorPanel>
      <h2 className="mw-selection-title">{families.length} families selected</h2>
      <div className="secondary mw-small">{styleCountLabel(faces)}</div>
      <div className="mw-selection-buttons">
        <button type="button" className="push-button primary" disabled={!switchable} onClick={onActivate}>
          Activate All
        </button>
        <button type="button" className="push-button" disabled={!switchable} onClick={onDeactivate}>
          Deactivate All
        </button>
      </div>
      <p className="secondary mw-small mw-selection-note">
        Drag the selection onto a collection in the sidebar, or right-click for more actions.
      </p>
    </InspectorPanel>
  );
}

export function EmptyInspector() {
  return (
    <InspectorPanel>
      <p className="secondary mw-empty-inspector">Select a font to see its details.</p>
    </InspectorPanel>
  );
}
