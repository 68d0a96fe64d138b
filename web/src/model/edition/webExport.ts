// The web export view's values: the families offered (never system faces),
// the suggestions for the typed text, the choices and the request key that
// ties an answer to the family and options it was made for.
import { groupFamilies, type FamilyGroup } from "../families";
import type { CharsetPreset, Font, WebFontFormat } from "../types";
import { requestKey } from "./answerGuard";

export const charsetChoices: ReadonlyArray<{ value: CharsetPreset; label: string }> = [
  { value: "latin_basic", label: "Latin" },
  { value: "latin_extended", label: "Latin Ext." },
  { value: "cyrillic", label: "Cyrillic" },
];

export const formatChoices: ReadonlyArray<{ value: WebFontFormat; label: string }> = [
  { value: "woff2", label: "WOFF2" },
  { value: "ttf", label: "TTF" },
  { value: "otf", label: "OTF" },
];

/** The families of the library's own faces, in name order; a mixed family keeps its non-system faces. */
export function exportCandidates(fonts: readonly Font[]): FamilyGroup[] {
  return groupFamilies(fonts.filter((f) => f.source !== "system"));
}

export const suggestionLimit = 8;

export function exportSuggestions(candidates: readonly FamilyGroup[], query: string): FamilyGroup[] {
  const q = query.trim().toLowerCase();
  const matching = q === "" ? candidates : candidates.filter((g) => g.name.toLowerCase().includes(q));
  return matching.slice(0, suggestionLimit);
}

export function chosenFamily(candidates: readonly FamilyGroup[], chosenKey: string | null): FamilyGroup | undefined {
  return chosenKey === null ? undefined : candidates.find((g) => g.key === chosenKey);
}

/** The family field shows the chosen family's name until the user types. */
export function familyFieldText(chosen: FamilyGroup | undefined, query: string): string {
  return chosen && query === "" ? chosen.name : query;
}

export interface ExportRequest {
  fontIds: string[];
  preset: CharsetPreset;
  format: WebFontFormat;
}

export function exportRequest(chosen: FamilyGroup | undefined, preset: CharsetPreset, format: WebFontFormat): ExportRequest | null {
  if (!chosen) return null;
  return { fontIds: chosen.fonts.map((f) => f.id), preset, format };
}

export function exportRequestKey(request: ExportRequest | null): string | null {
  return request === null ? null : requestKey([request.fontIds, request.preset, request.format]);
}
