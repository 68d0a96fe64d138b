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

/**
 * One text drawn in a library face; hidden until the face has loaded or
 * failed. While it is hidden it takes no font of its own: the fallback is a
 * family name, which the web view looks up among the system's fonts, and a
 * screen of new previews would make dozens of such look-ups for text nobody
 * sees.
 */
export function FaceSample({ font, text, enabled, className = "", style }: FaceSampleProps) {
  const preview = useFacePreview(font, enabled);
  const state = preview.state;
  const fontFamily = state === "ready" || state === "failed" ? preview.fontFamily : undefined;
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
