// The page's one FaceLoader and one CatalogFaceLoader, bound to the
// document's font set, the backend and the network.
import { inDesktopShell, readFontFace, readFontFaceSubset } from "../../bridge";
import { CatalogFaceLoader } from "../../model/main/catalogFaceLoader";
import { FaceLoader, type FaceStyle } from "../../model/main/faceLoader";

// Adding a face to the document's font set makes the page restyle the text
// that could use it; faces that finish loading within one frame are added
// together, so a screen of previews costs one restyle, not one per face.
let pendingAdds: FontFace[] = [];
let addsScheduled: Promise<void> | null = null;

function addToDocument(face: FontFace): Promise<void> {
  pendingAdds.push(face);
  if (!addsScheduled) {
    addsScheduled = new Promise<void>((resolve) =>
      requestAnimationFrame(() => {
        const faces = pendingAdds;
        pendingAdds = [];
        addsScheduled = null;
        for (const f of faces) document.fonts.add(f);
        resolve();
      }),
    );
  }
  return addsScheduled;
}

// Making a font face finds or decodes the font on the page's thread; a
// screen of new previews makes dozens at once. They are made in slices of a
// few milliseconds, so scrolling never waits on one long task.
const sliceMs = 6;
const jobs: Array<() => void> = [];
let slicing = false;

function runSlice(): void {
  const end = performance.now() + sliceMs;
  while (jobs.length > 0 && performance.now() < end) jobs.shift()!();
  if (jobs.length > 0) setTimeout(runSlice, 0);
  else slicing = false;
}

function addFace(alias: string, source: string | Uint8Array, style: FaceStyle): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    jobs.push(() => {
      try {
        const descriptors = { weight: style.fontWeight, style: style.fontStyle, stretch: style.fontStretch };
        // The bytes are handed over as they came, without a copy of our own.
        const face = new FontFace(alias, source as string | BufferSource, descriptors);
        face.load().then((loaded) => addToDocument(loaded)).then(resolve, reject);
      } catch (error) {
        reject(error);
      }
    });
    if (!slicing) {
      slicing = true;
      setTimeout(runSlice, 0);
    }
  });
}

let measuring: CanvasRenderingContext2D | null = null;

function measure(font: string, text: string): number {
  measuring ??= document.createElement("canvas").getContext("2d");
  if (!measuring) return Number.NaN;
  measuring.font = font;
  return measuring.measureText(text).width;
}

export const faceLoader = new FaceLoader({
  inDesktopShell,
  readFace: readFontFace,
  readFaceSubset: readFontFaceSubset,
  addFace,
  measure,
});

export const catalogFaceLoader = new CatalogFaceLoader({
  fetchCss: async (url) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return response.text();
  },
  addStyle: (css) => {
    const style = document.createElement("style");
    style.textContent = css;
    document.head.appendChild(style);
  },
  loadFont: async (alias, text) => (await document.fonts.load(`32px "${alias.replace(/["\\]/g, "\\$&")}"`, text)).length,
  setTimer: (fn, ms) => void setTimeout(fn, ms),
});
