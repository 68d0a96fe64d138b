// The preview state of one library face: its CSS font-family and style and
// whether it is idle, loading, ready or failed. Given a sample, only the
// glyphs of that text are loaded where the face comes from its bytes. A
// result for a superseded request (another face, another state, another
// sample, disabled) is dropped. While enabled, the preview counts as a user
// of its face, which keeps the face from being released.
import { useEffect, useState } from "react";
import type { Font } from "../../model/types";
import { cssString } from "../../model/cssString";
import { faceStyle, type FaceStyle } from "../../model/main/faceLoader";
import { aliasBytes, faceBudget, faceLoader, scheduleRelease } from "./loaders";

export type PreviewState = "idle" | "loading" | "ready" | "failed";

interface Kept {
  id: string;
  alias: string | null;
  state: PreviewState;
}

export interface FacePreview {
  fontFamily?: string;
  /** The style that draws this face from its alias; the text shows it once the face is ready. */
  faceStyle?: FaceStyle;
  state: PreviewState;
}

export function useFacePreview(font: Font | null | undefined, enabled: boolean, sample?: string): FacePreview {
  const [kept, setKept] = useState<Kept | null>(null);
  const id = font?.id;
  const active = font?.is_active;
  useEffect(() => {
    if (!font || !enabled) return;
    let current = true;
    faceBudget.use(font.id);
    setKept((k) => (k && k.id === font.id ? k : { id: font.id, alias: null, state: "loading" }));
    faceLoader.load(font, sample).then((alias) => {
      // Counted even when this preview has gone: the face is in the document all the same.
      if (alias) {
        faceBudget.add(font.id, alias, aliasBytes(alias));
        scheduleRelease();
      }
      if (current) setKept({ id: font.id, alias, state: alias ? "ready" : "failed" });
    });
    return () => {
      current = false;
      faceBudget.unuse(font.id);
      scheduleRelease();
    };
    // The load follows the face's id, its state and the flag, not every new record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, active, enabled, sample]);
  if (!font || !kept || kept.id !== font.id) return { state: "idle" };
  const fontFamily = `${kept.alias ? cssString(kept.alias) : cssString(font.family)}, system-ui`;
  return { fontFamily, faceStyle: kept.alias ? faceStyle(font) : undefined, state: kept.state };
}

export const facePreview = useFacePreview;
