// Small pure functions that turn face data into text.
import { faceScripts, mapsSomeLetter } from "./scripts";
import type { Font } from "./types";

/** "1 style" for exactly one, otherwise "N styles"; plain digits, no grouping. */
export function styleCountLabel(count: number): string {
  return `${count} ${count === 1 ? "style" : "styles"}`;
}

/** A count with its noun, singular for exactly one; digits grouped as the locale does. */
export function countLabel(count: number, singular: string, plural: string, locale?: string): string {
  return `${count.toLocaleString(locale)} ${count === 1 ? singular : plural}`;
}

export const familyCountLabel = (count: number, locale?: string) => countLabel(count, "family", "families", locale);
export const faceCountLabel = (count: number, locale?: string) => countLabel(count, "face", "faces", locale);

/** "System", "Google Fonts", or "User" for anything else ("local"). */
export function sourceLabel(source: string): string {
  if (source === "system") return "System";
  if (source === "google_fonts") return "Google Fonts";
  return "User";
}

// Halves rounded up, as the labels promise (Math.round does that for the
// non-negative values here; toFixed would round binary fractions oddly).
function roundHalfUp(value: number, decimals: number): number {
  const factor = 10 ** decimals;
  return Math.floor(value * factor + 0.5) / factor;
}

/** "N B" below 1 KB, whole "N KB" below 1 MB, else "N.N MB". */
export function fileSizeLabel(bytes: number): string {
  const kib = 1024;
  const mib = 1024 * 1024;
  if (bytes < kib) return `${bytes} B`;
  if (bytes < mib) return `${roundHalfUp(bytes / kib, 0)} KB`;
  return `${roundHalfUp(bytes / mib, 1).toFixed(1)} MB`;
}

export const formatKinds: Readonly<Record<string, string>> = {
  ttf: "TrueType",
  otf: "OpenType PostScript",
  ttc: "TrueType Collection",
  otc: "OpenType Collection",
  woff: "WOFF",
  woff2: "WOFF2",
  dfont: "Datafork TrueType",
  pfa: "PostScript Type 1",
  pfb: "PostScript Type 1",
  t1: "PostScript Type 1",
  cff: "Bare CFF",
  pcf: "PCF Bitmap",
  bdf: "BDF Bitmap",
  otb: "OpenType Bitmap",
  fon: "Windows Bitmap",
  fnt: "Windows Bitmap",
  pfr: "Portable Font Resource",
};

/** Compressions the system reads bitmap fonts through: a kind names the format inside. */
const compressions: ReadonlySet<string> = new Set(["gz", "z", "bz2"]);

/** The extension of the path's last component, lower-cased; empty when it has no ".". */
export function fileExtension(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The extension naming a file's format: the one inside a compression when it is a known kind (a.pcf.gz gives pcf). */
export function formatExtension(path: string): string {
  const extension = fileExtension(path);
  if (compressions.has(extension)) {
    const inner = fileExtension(path.slice(0, path.lastIndexOf(".")));
    if (Object.hasOwn(formatKinds, inner)) return inner;
  }
  return extension;
}

/** The kind of a face's file ("TrueType", "PostScript Type 1"…), with " (Variable)" for a variable face. */
export function formatKind(face: Pick<Font, "path" | "is_variable">): string {
  const extension = formatExtension(face.path);
  const kind = Object.hasOwn(formatKinds, extension) ? formatKinds[extension]! : extension.toUpperCase();
  return face.is_variable ? `${kind} (Variable)` : kind;
}

/** The backend's script ids, in its table's order, with their labels and sample sentences. */
export const scriptTable: ReadonlyArray<{ id: string; label: string; pangram?: string }> = [
  { id: "latin", label: "Latin" },
  { id: "greek", label: "Greek", pangram: "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία" },
  { id: "cyrillic", label: "Cyrillic", pangram: "Съешь же ещё этих мягких французских булок" },
  { id: "arabic", label: "Arabic", pangram: "أبجد هوز حطي كلمن سعفص قرشت" },
  { id: "hebrew", label: "Hebrew", pangram: "דג סקרן שט בים מאוכזב ולפתע מצא חברה" },
  { id: "devanagari", label: "Devanagari", pangram: "ऋषियों को सताने वाले दुष्ट राक्षसों के राजा रावण" },
  { id: "bengali", label: "Bengali", pangram: "আমার সোনার বাংলা, আমি তোমায় ভালোবাসি" },
  { id: "gurmukhi", label: "Gurmukhi", pangram: "ਸਤਿ ਸ੍ਰੀ ਅਕਾਲ" },
  { id: "gujarati", label: "Gujarati", pangram: "ગુજરાતી ભાષા" },
  { id: "oriya", label: "Odia", pangram: "ଓଡ଼ିଆ ଭାଷା" },
  { id: "tamil", label: "Tamil", pangram: "யாமறிந்த மொழிகளிலே தமிழ்மொழி போல்" },
  { id: "telugu", label: "Telugu", pangram: "దేశ భాషలందు తెలుగు లెస్స" },
  { id: "kannada", label: "Kannada", pangram: "ಕನ್ನಡ ನಾಡು ನುಡಿ" },
  { id: "malayalam", label: "Malayalam", pangram: "മലയാളം ഭാഷ" },
  { id: "sinhala", label: "Sinhala", pangram: "සිංහල භාෂාව" },
  { id: "thai", label: "Thai", pangram: "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า" },
  { id: "lao", label: "Lao", pangram: "ພາສາລາວ" },
  { id: "khmer", label: "Khmer", pangram: "ភាសាខ្មែរ" },
  { id: "myanmar", label: "Myanmar", pangram: "မြန်မာဘာသာ" },
  { id: "tibetan", label: "Tibetan", pangram: "བོད་ཀྱི་སྐད་ཡིག" },
  { id: "georgian", label: "Georgian", pangram: "ქართული ენა" },
  { id: "armenian", label: "Armenian", pangram: "Հայերեն լեզու" },
  { id: "ethiopic", label: "Ethiopic", pangram: "ግዕዝ ቋንቋ" },
  { id: "kana", label: "Japanese Kana", pangram: "いろはにほへと ちりぬるを" },
  { id: "hangul", label: "Korean Hangul", pangram: "다람쥐 헌 쳇바퀴에 타고파" },
  { id: "han", label: "Chinese (Han)", pangram: "天地玄黃 宇宙洪荒" },
];

/** Script id → label. Users show an id without a label as the id itself. */
export const scriptLabels: ReadonlyMap<string, string> = new Map(scriptTable.map((row) => [row.id, row.label]));

/** Script id → sample sentence; `latin` has none. */
export const scriptPangrams: ReadonlyMap<string, string> = new Map(
  scriptTable.filter((row) => row.pangram !== undefined).map((row) => [row.id, row.pangram!]),
);

/**
 * The text to draw a face's sample in: the given text when the face maps a
 * letter of it (or when nothing is known of what it maps: no scripts and no
 * sample of its own); otherwise words of
 * its own: the sentence of its first script in the table when that script
 * has one (Latin has none), else its own sample text.
 */
export function sampleTextFor(face: Pick<Font, "scripts" | "sample_text">, text: string): string {
  // A face with a sample of its own but no letters in it (digits, signs, an
  // emoji) is known to map none of the text's letters.
  const known = faceScripts(face);
  if (mapsSomeLetter(text, known.size === 0 && !face.sample_text ? null : known)) return text;
  const first = (face.scripts ?? []).find((id) => scriptLabels.has(id));
  const sentence = first === undefined ? undefined : scriptPangrams.get(first);
  if (sentence !== undefined) return sentence;
  return face.sample_text ? face.sample_text : text;
}
