import type { CSSProperties } from "react";
import type { Font } from "../../model/types";
import { useFacePreview } from "./facePreview";

export interface FaceSampleProps {
  font: Font;
  text: string;
  enabled: boolean;
  /** Load only the glyphs of `text` (tiles and list rows, whose sample is a few glyphs). */
  subset?: boolean;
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
export function FaceSample({ font, text, enabled, subset = false, className = "", style }: FaceSampleProps) {
  const preview = useFacePreview(font, enabled, subset ? text : undefined);
  const state = preview.state;
  const fontFamily = state === "ready" || state === "failed" ? preview.fontFamily : undefined;
  const shown = fontFamily === undefined ? style : { ...style, ...preview.faceStyle, fontFamily };
  return (
    <span
      className={className ? `sample ${className}` : "sample"}
      data-state={state === "failed" ? "ready" : state}
      style={shown}
    >
      {text}
    </span>
  );
}
