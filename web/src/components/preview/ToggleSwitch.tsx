import type { MouseEvent } from "react";

export interface ToggleSwitchProps {
  value: boolean | "mixed";
  onChange: (next: boolean) => void;
  disabled?: boolean;
  label: string;
  /** Its tooltip; a disabled switch says why it is. */
  title?: string;
}

/** The on/off switch; its clicks stay with it and never reach the item beneath. */
export function ToggleSwitch({ value, onChange, disabled, label, title }: ToggleSwitchProps) {
  const stop = (e: MouseEvent) => e.stopPropagation();
  return (
    <button
      type="button"
      role="switch"
      className="switch"
      aria-checked={value === "mixed" ? "mixed" : value}
      aria-label={label}
      title={title}
      data-on={String(value)}
      disabled={disabled}
      draggable={false}
      onMouseDown={stop}
      onClick={(e) => {
        e.stopPropagation();
        onChange(value !== true);
      }}
      onDoubleClick={stop}
    />
  );
}
