// Serves the built page from dist/ the way the shell serves its packaged
// files: exact paths under the folder, "/" as /index.html, nothing outside.
// A browser that cannot be given scripts to run before the page's own (one
// driven over plain WebDriver) gets them as a `prelude`: a script element
// placed first in each document's head.
import { readFile, stat } from "node:fs/promises";
import type { ServerResponse } from "node:http";
import { extname, resolve, sep } from "node:path";

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};

export async function serveDistFile(dist: string, pathname: string, response: ServerResponse, prelude?: string): Promise<void> {
  let decoded: string;
  try {
    decoded = decodeURIComponent(pathname === "/" ? "/index.html" : pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  const root = resolve(dist);
  const file = resolve(root, "." + decoded);
  if (!file.startsWith(root + sep) || decoded.includes("\0")) {
    response.writeHead(404).end();
    return;
  }
  try {
    if (!(await stat(file)).isFile()) throw new Error("not a file");
    let body: Buffer = await readFile(file);
    if (prelude !== undefined && extname(file) === ".html") body = withPrelude(body, prelude);
    response.writeHead(200, {
      "Content-Type": contentTypes[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-store",
    });
    response.end(body);
  } catch {
    response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
  }
}

function withPrelude(document: Buffer, prelude: string): Buffer {
  const text = document.toString("utf8");
  const head = /<head[^>]*>/i.exec(text);
  const at = head ? head.index + head[0].length : 0;
  // A script element ends at the first "</script", wherever it stands.
  const script = `<script>${prelude.replace(/<\/script/gi, "<\\/script")}</script>`;
  return Buffer.from(text.slice(0, at) + script + text.slice(at), "utf8");
}
