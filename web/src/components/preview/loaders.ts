// The page's one FaceLoader and one CatalogFaceLoader, bound to the
// document's font set, the backend and the network.
import { inDesktopShell, readFontFace, readFontFaceSubset } from "../../bridge";
import { CatalogFaceLoader } from "../../model/main/catalogFaceLoader";
import { FaceBudget } from "../../model/main/faceBudget";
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
        face
          .load()
          .then((loaded) => {
            added.set(alias, { face: loaded, bytes: typeof source === "string" ? 0 : source.byteLength });
            return addToDocument(loaded);
          })
          .then(resolve, reject);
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

// --- Releasing faces -------------------------------------------------------------
// The windowed views unmount items far from the viewport, and their previews
// let go of their faces; idle faces beyond the budget leave the document's
// font set (and the page's memory) and load again when an item shows them.

/** The bytes of faces the page keeps loaded beyond those on screen. */
export const previewBudgetBytes = 48 * 1024 * 1024;

export const faceBudget = new FaceBudget(previewBudgetBytes);

/** Every font face the loader made, by alias, with the bytes handed to it (none for the system's own), until it is released. */
const added = new Map<string, { face: FontFace; bytes: number }>();

/** The bytes the page holds for a face's alias. */
export function aliasBytes(alias: string): number {
  return added.get(alias)?.bytes ?? 0;
}
let releaseScheduled = false;

/** Releases what the budget says is over, once a frame at most (releases, like adds, restyle the page). */
export function scheduleRelease(): void {
  if (releaseScheduled) return;
  releaseScheduled = true;
  requestAnimationFrame(() => {
    releaseScheduled = false;
    for (const id of faceBudget.release()) {
      faceLoader.forget(id);
      // A face's aliases all hold its id.
      for (const [alias, { face }] of added)
        if (alias.includes(id)) {
          document.fonts.delete(face);
          added.delete(alias);
        }
    }
  });
}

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
