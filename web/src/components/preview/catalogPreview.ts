// The preview state of one catalogue family under the alias of its request.
import { useEffect, useState } from "react";
import type { GoogleFontEntry } from "../../model/types";
import { catalogAlias, type CatalogRequest } from "../../model/main/catalogRequests";
import { cssString } from "../../model/cssString";
import { catalogFaceLoader } from "./loaders";

export { catalogSampleText } from "../../model/main/catalogRequests";

export function useCatalogPreview(
  entry: GoogleFontEntry | null | undefined,
  enabled: boolean,
  request: CatalogRequest,
): { state: "idle" | "ready" | "failed"; fontFamily?: string } {
  const alias = entry ? catalogAlias(entry, request) : null;
  const [settled, setSettled] = useState<{ alias: string; loaded: boolean } | null>(null);
  useEffect(() => {
    if (!entry || !enabled || alias === null) return;
    let current = true;
    catalogFaceLoader.request(entry, request).then((loaded) => {
      if (current) setSettled({ alias, loaded });
    });
    return () => {
      current = false;
    };
    // The request is named by its alias.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [alias, enabled]);
  if (!entry || alias === null) return { state: "idle" };
  const fontFamily = `${cssString(alias)}, system-ui`;
  if (!settled || settled.alias !== alias) return { state: "idle", fontFamily };
  return { state: settled.loaded ? "ready" : "failed", fontFamily };
}

export const catalogPreview = useCatalogPreview;
