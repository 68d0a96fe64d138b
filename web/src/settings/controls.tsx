// The settings window's building blocks, which the edition views reuse: a
// titled group of rows, one row, a segmented choice and a status line.
import type { ReactNode } from "react";
import type { StatusMessage } from "../model/settings/settingsModel";

export function SettingsSection({ title, footer, children }: { title?: string; footer?: ReactNode; children: ReactNode }) {
  return (
    <section className="st-section">
      {title ? <h2 className="st-section-title">{title}</h2> : null}
      <div className="settings-group">{children}</div>
      {footer ? <p className="st-footer">{footer}</p> : null}
    </section>
  );
}

export function SettingsRow({ label, detail, children }: { label: ReactNode; detail?: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="st-row-text">
        <div className="st-row-label">{label}</div>
        {detail !== undefined && detail !== null ? <div className="st-row-detail">{detail}</div> : null}
      </div>
      <div className="st-row-controls">{children}</div>
    </div>
  );
}

export function SegmentedControl<T extends string>({
  value,
  options,
  onChange,
  label,
}: {
  value: T | string;
  options: ReadonlyArray<readonly [T, string]> | ReadonlyArray<{ value: T; label: string }>;
  onChange: (value: T) => void;
  label: string;
}) {
  const pairs = options.map((o) => (Array.isArray(o) ? (o as readonly [T, string]) : ([(o as { value: T }).value, (o as { label: string }).label] as const)));
  return (
    <div className="segmented" role="radiogroup" aria-label={label}>
      {pairs.map(([v, text]) => (
        <button key={v} type="button" role="radio" aria-checked={v === value} data-on={v === value} onClick={() => onChange(v)}>
          {text}
        </button>
      ))}
    </div>
  );
}

export function StatusLine({ status }: { status: StatusMessage | null }) {
  if (!status) return null;
  return (
    <span role="status" className="st-status" data-error={status.error}>
      {status.text}
    </span>
  );
}
