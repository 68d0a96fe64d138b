// The inspector column's building blocks, shared by the library's and the
// catalogue's inspectors.
import type { ReactNode } from "react";
import type { Axis } from "../model/types";
import { axisSlider } from "../model/main/inspectorModel";

export { variationSettings } from "../model/main/cssValues";
export { weightName } from "../model/main/inspectorModel";

export function InspectorPanel({ children }: { children: ReactNode }) {
  return (
    <aside className="inspector-panel mw-inspector-panel" aria-label="Font info">
      <div className="scroll-area mw-inspector-scroll">{children}</div>
    </aside>
  );
}

export function InspectorSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="mw-inspector-section">
      <h3 className="secondary">{title}</h3>
      {children}
    </section>
  );
}

export function InfoRow({ label, value }: { label: string; value: ReactNode }) {
  if (value === undefined || value === null || value === "") return null;
  return (
    <div className="mw-info-row">
      <span className="secondary mw-info-label">{label}</span>
      <span className="mw-info-value">{value}</span>
    </div>
  );
}

export function AxisSliders({
  axes,
  values,
  onChange,
}: {
  axes: readonly Axis[];
  values: ReadonlyMap<string, number>;
  onChange: (tag: string, value: number) => void;
}) {
  return (
    <div className="mw-axes">
      {axes.map((axis) => {
        const m = axisSlider(axis, values);
        return (
          <label key={axis.tag} className="mw-axis">
            <span className="mw-axis-line">
              <span>{m.name}</span>
              <span className="secondary mw-num">{m.label}</span>
            </span>
            <input
              type="range"
              className="mac-range"
              min={m.min}
              max={m.max}
              step={m.step}
              value={m.value}
              aria-label={m.name}
              style={{ ["--fill" as string]: m.fill }}
              onChange={(e) => onChange(axis.tag, Number(e.target.value))}
            />
          </label>
        );
      })}
    </div>
  );
}
