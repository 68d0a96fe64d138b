// Loads one library face into the document's font set under its private
// alias. An active face is first asked of the system by name (its full name,
// its PostScript name, then its family in its own style: chromium resolves
// the first two, WebKitGTK only the last); otherwise, or when no name
// resolves, its bytes come through the backend, at most six reads at a time.
// A preview that shows a short sample asks only for the glyphs of that
// sample, cut out of the face by the backend; everything else reads the
// whole face. Each load is made once, whatever the face's state later,
// until the face is forgotten (its font faces left the document).
import type { Font } from "./deps";
import { cssString } from "../cssString";
import { formatExtension } from "../formatters";
import { textHash } from "./catalogRequests";
import { ReadGate } from "./readGate";

export const maxPreviewFileSize = 60 * 1024 * 1024;

/** The longest sample, in characters, that is asked for as a subset; the backend refuses longer ones. */
export const maxSubsetChars = 256;

/**
 * The formats a web view draws: sfnt files and their web wrappers. A face in
 * any other (Type 1, bare CFF, the bitmap formats, PFR) cannot load from its
 * bytes, and asked of the system by name it would come back as another file
 * of the same name, so it fails at once.
 */
const webFormats: ReadonlySet<string> = new Set(["ttf", "otf", "ttc", "otc", "woff", "woff2"]);

/** Whether the web view can draw a face of this file. */
export function isWebLoadable(face: Pick<Font, "path">): boolean {
  return webFormats.has(formatExtension(face.path));
}

/** The CSS style that selects one face: the font face's descriptors and the text's own style. */
export interface FaceStyle {
  fontWeight: string;
  fontStyle: "normal" | "italic";
  fontStretch: string;
}

/** What the loader needs of the page: the document's font set, text measuring and the backend. */
export interface FaceLoaderHost {
  inDesktopShell(): boolean;
  readFace(id: string): Promise<Uint8Array>;
  /** The face cut down to the glyphs of `text`. */
  readFaceSubset(id: string, text: string): Promise<Uint8Array>;
  /** Makes, loads and adds a font face named `alias`; rejects when the source does not load. */
  addFace(alias: string, source: string | Uint8Array, style: FaceStyle): Promise<void>;
  /** The width of `text` drawn with the CSS font shorthand `font`. */
  measure(font: string, text: string): number;
}

export function faceAlias(face: Pick<Font, "id">): string {
  return `lv-${face.id}`;
}

/** The alias of a face's subset for one sample text. */
export function subsetAlias(face: Pick<Font, "id">, text: string): string {
  return `lv-${textHash(text)}-${face.id}`;
}

// Width classes 1 to 9 as CSS font-stretch keywords (50% to 200%); the
// keywords, unlike percentages, also serve the font shorthand.
const stretches = [
  "ultra-condensed",
  "extra-condensed",
  "condensed",
  "semi-condensed",
  "normal",
  "semi-expanded",
  "expanded",
  "extra-expanded",
  "ultra-expanded",
];

export function faceStyle(face: Pick<Font, "weight" | "width" | "is_italic">): FaceStyle {
  const weight = Math.min(1000, Math.max(1, face.weight || 400));
  const stretch = stretches[Math.min(9, Math.max(1, face.width || 5)) - 1]!;
  return { fontWeight: String(weight), fontStyle: face.is_italic ? "italic" : "normal", fontStretch: stretch };
}

function isDefaultStyle(style: FaceStyle): boolean {
  return style.fontWeight === "400" && style.fontStyle === "normal" && style.fontStretch === "normal";
}

/** Whether `text` is asked for as a subset: a sample of 1 to maxSubsetChars characters. */
export function subsetSample(text: string | undefined): string | undefined {
  if (!text) return undefined;
  let chars = 0;
  for (const _ of text) if (++chars > maxSubsetChars) return undefined;
  return text;
}

// Drawn to tell a face from its family's regular one.
const probeText = "Hamburgefonstiv 0123456789";

export class FaceLoader {
  // Keyed by id for the whole face and by id and sample for a subset; a
  // lookup under the face's other activation state finds the same entry, so
  // each face has one load of each kind.
  private readonly loads = new Map<string, Promise<string | null>>();
  private readonly locals = new Map<string, Promise<string | null>>();
  readonly gate: ReadGate;

  constructor(
    private readonly host: FaceLoaderHost,
    gateLimit = 6,
  ) {
    this.gate = new ReadGate(gateLimit);
  }

  /** The alias the face (or, given a short `sample`, its subset for that text) is drawn with, or null. */
  load(face: Font, sample?: string): Promise<string | null> {
    const text = subsetSample(sample);
    const key = text === undefined ? face.id : `${face.id}\n${text}`;
    const entry = this.loads.get(key);
    if (entry) return entry;
    const result = this.start(face, text);
    this.loads.set(key, result);
    return result;
  }

  /** Whether a load of the whole face has been started. */
  has(id: string): boolean {
    return this.loads.has(id);
  }

  /** Forgets every load of a face, so the next ask loads it anew (its font faces have left the document). */
  forget(id: string): void {
    for (const key of [...this.loads.keys()]) if (key === id || key.startsWith(`${id}\n`)) this.loads.delete(key);
    this.locals.delete(id);
  }

  private async start(face: Font, sample: string | undefined): Promise<string | null> {
    if (!isWebLoadable(face)) return null;
    if (face.is_active) {
      let local = this.locals.get(face.id);
      if (!local) this.locals.set(face.id, (local = this.loadLocal(face)));
      const alias = await local;
      if (alias) return alias;
    }
    if (!this.host.inDesktopShell() || !(face.file_size <= maxPreviewFileSize)) return null;
    if (sample !== undefined) {
      const alias = subsetAlias(face, sample);
      try {
        const bytes = await this.gate.run(() => this.host.readFaceSubset(face.id, sample));
        await this.host.addFace(alias, bytes, faceStyle(face));
        return alias;
      } catch {
        // A face the subsetter cannot cut may still load whole.
        return this.load(face);
      }
    }
    try {
      const bytes = await this.gate.run(() => this.host.readFace(face.id));
      await this.host.addFace(faceAlias(face), bytes, faceStyle(face));
      return faceAlias(face);
    } catch {
      return null;
    }
  }

  // The system's copy of an active face, by the names web views resolve.
  private async loadLocal(face: Font): Promise<string | null> {
    const alias = faceAlias(face);
    const style = faceStyle(face);
    const names = new Set([face.full_name, face.postscript_name]);
    for (const name of names) {
      if (!name) continue;
      try {
        await this.host.addFace(alias, `local(${cssString(name)})`, style);
        return alias;
      } catch {
        // Not known by that name: try the next.
      }
    }
    if (!face.family || names.has(face.family)) return null;
    // By family the system picks the face that best fits the style the text
    // asks for (the caller draws in faceStyle), and may answer the family's
    // regular face for any style: that face draws the probe exactly as the
    // regular style does, and is not taken for this one.
    const familyAlias = `${alias}-f`;
    try {
      await this.host.addFace(familyAlias, `local(${cssString(face.family)})`, style);
    } catch {
      return null;
    }
    if (!isDefaultStyle(style)) {
      const font = (s: FaceStyle) => `${s.fontStyle} ${s.fontWeight} ${s.fontStretch} 40px ${cssString(familyAlias)}`;
      const regular: FaceStyle = { fontWeight: "400", fontStyle: "normal", fontStretch: "normal" };
      const drawn = this.host.measure(font(style), probeText);
      const plain = this.host.measure(font(regular), probeText);
      // A width that cannot be measured tells nothing: not taken either.
      if (!(Number.isFinite(drawn) && Number.isFinite(plain) && drawn !== plain)) return null;
    }
    return familyAlias;
  }
}
