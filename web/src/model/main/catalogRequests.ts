// Building the Google Fonts style-sheet requests for catalogue previews:
// aliases, the `family` values, chunking of pending requests and the rewrite
// of the answered style sheet onto the aliases.
import type { GoogleFontEntry } from "./deps";
import { isValidAxisTag, plainNumber } from "./cssValues";
import { letterScripts, mapsSomeLetter, subsetScripts } from "./deps";

export const css2Endpoint = "https://fonts.googleapis.com/css2";

export type CatalogMode = "subset" | "full" | "axes";

export interface CatalogRequest {
  mode: CatalogMode | string;
  text?: string;
}

export const subsetSampleGlyphs: Readonly<Record<string, string>> = {
  japanese: "あ",
  korean: "한",
  "chinese-simplified": "漢",
  "chinese-traditional": "漢",
  "chinese-hongkong": "漢",
  arabic: "ع",
  hebrew: "א",
  devanagari: "क",
  bengali: "ক",
  gujarati: "ક",
  gurmukhi: "ਕ",
  tamil: "க",
  telugu: "క",
  kannada: "ಕ",
  malayalam: "ക",
  oriya: "କ",
  sinhala: "ක",
  thai: "ก",
  lao: "ກ",
  khmer: "ក",
  myanmar: "က",
  tibetan: "ཀ",
  georgian: "ა",
  armenian: "Աա",
  ethiopic: "አ",
  cyrillic: "Бб",
  greek: "Αα",
  emoji: "😀",
  math: "∑∫",
  symbols: "☀︎★",
  symbols2: "☀︎★",
  music: "𝄞",
};

export function catalogSampleText(entry: Pick<GoogleFontEntry, "subsets">): string {
  if (entry.subsets.length === 0 || entry.subsets.includes("latin")) return "Aa";
  for (const s of entry.subsets) if (Object.prototype.hasOwnProperty.call(subsetSampleGlyphs, s)) return subsetSampleGlyphs[s]!;
  return "Aa";
}

/**
 * The text a catalogue family's preview draws: the given text when the
 * family's subsets hold a script of one of its letters (or say nothing about
 * scripts), otherwise the family's sample glyphs, so that a family without
 * Latin is never shown as a Latin line in the fallback font. An empty text
 * stays empty (the field then shows the glyphs as its placeholder).
 */
export function catalogPreviewText(entry: Pick<GoogleFontEntry, "subsets">, text: string): string {
  if (text === "") return text;
  const scripts = subsetScripts(entry.subsets);
  // Subsets that name no script (none, or only "menu", "math") say nothing.
  const known = scripts.size === 0 ? null : scripts;
  if (mapsSomeLetter(text, known)) return text;
  const glyphs = catalogSampleText(entry);
  // Glyphs of a script the family does not list would be no better.
  return mapsSomeLetter(glyphs, known) && letterScripts(glyphs).size > 0 ? glyphs : text;
}

/** djb2 over the UTF-16 code units, base 36. */
export function textHash(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) >>> 0;
  return h.toString(36);
}

export function catalogAlias(entry: Pick<GoogleFontEntry, "family">, request: CatalogRequest): string {
  if (request.mode === "subset") return `gf-${textHash(request.text ?? "")}-${entry.family}`;
  if (request.mode === "axes") return `gf-vf-${entry.family}`;
  return `gf-${entry.family}`;
}

const compareUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** The value of one `family` query key. */
export function familyValue(entry: Pick<GoogleFontEntry, "family" | "axes" | "variants">, axesMode: boolean): string {
  let value = encodeURIComponent(entry.family).replace(/%20/g, "+");
  // Axes with a tag that is not a tag, or a range that is not a number,
  // would make the whole request fail; they are left out.
  const axes = entry.axes.filter(
    (a) => isValidAxisTag(a.tag) && plainNumber(a.min_value) !== undefined && plainNumber(a.max_value) !== undefined,
  );
  if (axesMode && axes.length > 0) {
    const isLower = (t: string) => t === t.toLowerCase();
    const sorted = [...axes].sort((a, b) => {
      const la = isLower(a.tag);
      const lb = isLower(b.tag);
      if (la !== lb) return la ? -1 : 1;
      return compareUnits(a.tag, b.tag);
    });
    value +=
      ":" +
      sorted.map((a) => encodeURIComponent(a.tag)).join(",") +
      "@" +
      sorted.map((a) => `${plainNumber(a.min_value)}..${plainNumber(a.max_value)}`).join(",");
    return value;
  }
  if (axesMode && entry.variants.length > 1) {
    const styles = entry.variants.map((key) => {
      const italic = key.endsWith("i");
      const digits = italic ? key.slice(0, -1) : key;
      const n = /^\d+$/.test(digits) ? Number(digits) : 0;
      const weight = n > 0 && Number.isSafeInteger(n) ? n : 400;
      return { italic, weight };
    });
    styles.sort((a, b) => (a.italic === b.italic ? a.weight - b.weight : a.italic ? 1 : -1));
    return value + ":ital,wght@" + styles.map((s) => `${s.italic ? 1 : 0},${s.weight}`).join(";");
  }
  const def = entry.variants.includes("400")
    ? "400"
    : entry.variants.find((v) => !v.endsWith("i")) ?? entry.variants[0] ?? "400";
  if (def.endsWith("i")) return value + ":ital,wght@1," + encodeURIComponent(def.slice(0, -1));
  if (def !== "400") return value + ":wght@" + encodeURIComponent(def);
  return value;
}

export interface PendingRequest<T = unknown> {
  entry: GoogleFontEntry;
  request: CatalogRequest;
  alias: string;
  settle?: T;
}

export function css2Url(chunk: readonly PendingRequest[], endpoint = css2Endpoint): string {
  const mode = chunk[0]?.request.mode;
  let query = chunk.map((p) => "family=" + familyValue(p.entry, p.request.mode === "axes")).join("&");
  const text = chunk[0]?.request.text ?? "";
  if (mode === "subset" && text !== "") query += "&text=" + encodeURIComponent(text);
  return `${endpoint}?${query}&display=block`;
}

/** Groups pending requests by mode (and text), first-asked order, then cuts chunks of at most 24. */
export function chunkPending<P extends PendingRequest>(pending: readonly P[], size = 24): P[][] {
  const groups = new Map<string, P[]>();
  for (const p of pending) {
    const key = p.request.mode === "subset" ? `subset:${p.request.text ?? ""}` : String(p.request.mode);
    let group = groups.get(key);
    if (!group) groups.set(key, (group = []));
    group.push(p);
  }
  const chunks: P[][] = [];
  for (const group of groups.values()) for (let i = 0; i < group.length; i += size) chunks.push(group.slice(i, i + size));
  return chunks;
}

/**
 * Points every `font-family: '<family>'` declaration whose family is one of
 * the chunk's onto that request's alias; other declarations stay.
 */
export function rewriteCss(css: string, chunk: readonly PendingRequest[]): string {
  const aliases = new Map<string, string>();
  for (const p of chunk) if (!aliases.has(p.entry.family)) aliases.set(p.entry.family, p.alias);
  return css.replace(/font-family:\s*'([^']*)'/g, (whole, name: string) => {
    const alias = aliases.get(name);
    return alias === undefined ? whole : `font-family: '${alias.replace(/\\/g, "\\\\").replace(/'/g, "\\'")}'`;
  });
}

// --- Loading the catalogue ---------------------------------------------------------

/** While the catalogue section stays shown, its automatic load runs again after this long. */
export const automaticReloadAfterMs = 24 * 60 * 60 * 1000;

export interface AutomaticLoadInputs {
  inCatalog: boolean;
  loading: boolean;
  /** A failed load's text: the error stays, with its Try Again, until the user asks. */
  error: string | null;
  entryCount: number;
  stale: boolean;
  /** When this visit's automatic load went out (ms); null before it, and again on each new visit. */
  sentAt: number | null;
  now: number;
}

export type AutomaticLoad = { kind: "load" } | { kind: "wait"; ms: number } | { kind: "none" };

/**
 * The catalogue section's automatic load: once per visit while the
 * catalogue is empty or stale, and again only when the section has stayed
 * shown for a day since. An answer that is still stale (the service could
 * not be reached and an old saved copy answered) is shown as it is; asking
 * again at once would only repeat the failure, for as long as the section
 * is open.
 */
export function automaticCatalogLoad(s: AutomaticLoadInputs): AutomaticLoad {
  if (!s.inCatalog || s.loading || s.error !== null) return { kind: "none" };
  if (s.entryCount > 0 && !s.stale) return { kind: "none" };
  if (s.sentAt === null) return { kind: "load" };
  const elapsed = s.now - s.sentAt;
  // A clock set back waits a whole day from now rather than never or at once.
  if (elapsed < 0) return { kind: "wait", ms: automaticReloadAfterMs };
  if (elapsed >= automaticReloadAfterMs) return { kind: "load" };
  return { kind: "wait", ms: automaticReloadAfterMs - elapsed };
}

export const savedCopyRefreshText = "Couldn’t reach Google Fonts. The catalog shown is the saved one.";
export const staleRefreshText = "Couldn’t reach Google Fonts. The saved catalog is older than a day.";

/**
 * What a refresh the user asked for says when its download failed and the
 * saved copy answered instead; null when the catalogue was downloaded.
 */
export function failedRefreshText(answer: { is_stale: boolean; download_failed?: boolean }): string | null {
  if (answer.download_failed !== true) return null;
  return answer.is_stale ? staleRefreshText : savedCopyRefreshText;
}
