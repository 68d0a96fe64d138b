import type { CSSProperties } from "react";
import type { Font } from "../../model/types";
import { useFacePreview } from "./facePreview";

export interface FaceSampleProps {
  font: Font;
  text: string;
  enabled: boolean;
  className?: string;
  style?: CSSProperties;
}

/** One text drawn in a library face; hidden until the face has loaded or failed. */
export function FaceSample({ font, text, enabled, className = "", style }: FaceSampleProps) {
  const { fontFamily, state } = useFacePreview(font, enabled);
  return (
    <span
      className={className ? `sample ${className}` : "sample"}
      data-state={state === "failed" ? "ready" : state}
      style={fontFamily === undefined ? style : { ...style, fontFamily }}
    >
      {text}
    </span>
  );
}
