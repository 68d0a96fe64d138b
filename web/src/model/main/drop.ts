// The drag payload of library faces.

export const fontsDragType = "application/x-lumvex-fonts";

/** The JSON text a drag of these faces carries. */
export function dragPayload(ids: readonly string[]): string {
  return JSON.stringify(ids);
}

/**
 * The face ids of a dropped value: only a JSON array of strings is taken;
 * anything else (not JSON, another shape, an empty array or one holding other values) is
 * ignored, so a hand-made drag cannot send the backend arguments of the
 * wrong type.
 */
export function readDropPayload(text: string): string[] | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(value) || value.length === 0 || !value.every((v) => typeof v === "string")) return null;
  return value as string[];
}
