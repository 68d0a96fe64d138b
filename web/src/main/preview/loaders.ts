// The page's one FaceLoader and one CatalogFaceLoader, bound to the
// document's font set, the backend and the network.
import { inDesktopShell, readFontFace } from "../../bridge";
import { CatalogFaceLoader } from "../../model/main/catalogFaceLoader";
import { FaceLoader } from "../../model/main/faceLoader";

async function addFace(alias: string, source: string | ArrayBuffer): Promise<void> {
  const face = new FontFace(alias, source);
  await face.load();
  document.fonts.add(face);
}

export const faceLoader = new FaceLoader({ inDesktopShell, readFace: readFontFace, addFace });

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
