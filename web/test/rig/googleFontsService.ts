// The rig's Google Fonts service: a local HTTPS server on 127.0.0.1 with a
// certificate authority of its own, answering the catalogue, the download
// lists, the font files and, for the page's previews, the style sheets and
// their font files. The backend is pointed at it with
// LUMVEX_TEST_GOOGLE_FONTS_URL and LUMVEX_TEST_GOOGLE_FONTS_CA (its checks
// stay on); the page's requests to the Google Fonts hosts are routed to it,
// and every other request that would leave the machine is refused.
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { createServer, request as httpsRequest, type Server } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { BrowserContext } from "playwright-core";
import { renamedFont } from "./renamedFont";

export interface ServedFile {
  /** The name in the download list ("RigSerif-Bold.ttf", "static/…"). */
  filename: string;
  /** A real TrueType file whose outlines are served under the family's name. */
  source: string;
  style: string;
  weight: number;
  italic?: boolean;
}

export interface ServedFamily {
  family: string;
  category?: string;
  subsets?: string[];
  designers?: string[];
  popularity?: number;
  trending?: number;
  dateAdded?: string;
  lastModified?: string;
  /** Variant keys ("400", "700i"); by default those of the files. */
  variants?: string[];
  axes?: Array<{ tag: string; min: number; max: number; defaultValue: number }>;
  files?: ServedFile[];
}

export interface GoogleFontsService {
  url: string;
  caFile: string;
  /** The variables that point the backend at this service. */
  env: Record<string, string>;
  /** Every path (with query) asked for, in order. */
  requests: string[];
  /** While set, the catalogue answers 503, as a service that cannot be reached. */
  failCatalog: boolean;
  /** Routes the page's Google Fonts requests here and refuses every other outside request. */
  route(context: BrowserContext): Promise<void>;
  close(): Promise<void>;
}

const guard = ")]}'\n";

function openssl(args: string[], cwd: string): void {
  execFileSync("openssl", args, { cwd, stdio: ["ignore", "ignore", "pipe"] });
}

async function makeCertificates(dir: string): Promise<{ ca: string; key: string; cert: string }> {
  openssl(
    ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Lumvex rig CA",
      "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
    dir,
  );
  openssl(["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"], dir);
  await writeFile(join(dir, "server.ext"), "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n");
  openssl(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"], dir);
  return { ca: join(dir, "ca.pem"), key: join(dir, "server.key"), cert: join(dir, "server.pem") };
}

function variantKey(file: ServedFile): string {
  return `${file.weight}${file.italic ? "i" : ""}`;
}

export async function startGoogleFontsService(families: ServedFamily[]): Promise<GoogleFontsService> {
  const dir = await mkdtemp(join(tmpdir(), "lumvex-gf-"));
  const certs = await makeCertificates(dir);
  const ca = await readFile(certs.ca);
  const requests: string[] = [];
  // Font bytes by id, built once.
  const bytes: Uint8Array[] = [];
  const fileIds = new Map<ServedFile, number>();
  for (const family of families) {
    for (const file of family.files ?? []) {
      fileIds.set(file, bytes.length);
      bytes.push(renamedFont(file.source, family.family, file.style));
    }
  }
  let base = "";
  // Set below, once the server listens; the handler reads its flags.
  let service!: GoogleFontsService;

  const catalog = () =>
    guard +
    JSON.stringify({
      familyMetadataList: families.map((f) => ({
        family: f.family,
        category: f.category ?? "Sans Serif",
        subsets: ["menu", ...(f.subsets ?? ["latin"])],
        fonts: Object.fromEntries((f.variants ?? (f.files ?? []).map(variantKey)).map((v) => [v, {}])),
        axes: f.axes ?? [],
        designers: f.designers ?? [],
        popularity: f.popularity ?? 0,
        trending: f.trending ?? 0,
        dateAdded: f.dateAdded ?? "",
        lastModified: f.lastModified ?? "",
      })),
    });

  const downloadList = (family: ServedFamily) =>
    guard +
    JSON.stringify({
      manifest: {
        files: [{ filename: "OFL.txt", contents: "Rig licence" }],
        fileRefs: (family.files ?? []).map((file) => ({ filename: file.filename, url: `${base}/files/${fileIds.get(file)}` })),
      },
    });

  // One @font-face per served file of each asked family, drawn from the
  // gstatic stand-in; the family value's name is the part before ":".
  const styleSheet = (query: URLSearchParams) => {
    const rules: string[] = [];
    for (const value of query.getAll("family")) {
      const name = value.split(":")[0]!;
      const family = families.find((f) => f.family === name);
      for (const file of family?.files ?? []) {
        rules.push(
          `@font-face {\n  font-family: '${name}';\n  font-style: ${file.italic ? "italic" : "normal"};\n  font-weight: ${file.weight};\n  font-display: block;\n  src: url(https://fonts.gstatic.com/s/rig/${fileIds.get(file)}.ttf) format('truetype');\n}`,
        );
      }
    }
    return rules.join("\n");
  };

  const server: Server = createServer({ key: await readFile(certs.key), cert: await readFile(certs.cert) }, (req, res) => {
    const url = new URL(req.url ?? "/", "https://127.0.0.1");
    requests.push(url.pathname + url.search);
    const send = (status: number, type: string, body: string | Uint8Array) => {
      res.writeHead(status, { "Content-Type": type, "Access-Control-Allow-Origin": "*" });
      res.end(body);
    };
    const fileMatch = /^\/(?:files|s\/rig)\/(\d+)(?:\.ttf)?$/.exec(url.pathname);
    if (url.pathname === "/metadata/fonts") {
      return service.failCatalog ? send(503, "text/plain", "unavailable") : send(200, "application/json", catalog());
    }
    if (url.pathname === "/download/list") {
      const family = families.find((f) => f.family === url.searchParams.get("family"));
      return family ? send(200, "application/json", downloadList(family)) : send(400, "text/plain", "no such family");
    }
    if (url.pathname === "/css2") return send(200, "text/css", styleSheet(url.searchParams));
    if (fileMatch && bytes[Number(fileMatch[1])]) return send(200, "font/ttf", bytes[Number(fileMatch[1])]!);
    send(404, "text/plain", "not found");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  base = `https://127.0.0.1:${port}`;

  const fetchHere = (path: string) =>
    new Promise<{ status: number; type: string; body: Buffer }>((resolve, reject) => {
      const req = httpsRequest(`${base}${path}`, { ca }, (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (c: Buffer) => chunks.push(c));
        res.on("end", () => resolve({ status: res.statusCode ?? 500, type: String(res.headers["content-type"] ?? ""), body: Buffer.concat(chunks) }));
        res.on("error", reject);
      });
      req.on("error", reject);
      req.end();
    });

  service = {
    failCatalog: false,
    url: base,
    caFile: certs.ca,
    env: { LUMVEX_TEST_GOOGLE_FONTS_URL: base, LUMVEX_TEST_GOOGLE_FONTS_CA: certs.ca },
    requests,
    async route(context) {
      await context.route(
        (url) => url.protocol !== "data:" && url.protocol !== "blob:" && url.hostname !== "127.0.0.1" && url.hostname !== "localhost",
        async (route) => {
          const url = new URL(route.request().url());
          if (url.protocol === "https:" && (url.hostname === "fonts.googleapis.com" || url.hostname === "fonts.gstatic.com")) {
            try {
              const answer = await fetchHere(url.pathname + url.search);
              await route.fulfill({ status: answer.status, contentType: answer.type, body: answer.body, headers: { "Access-Control-Allow-Origin": "*" } });
            } catch {
              await route.abort("failed");
            }
            return;
          }
          await route.abort("blockedbyclient");
        },
      );
    },
    async close() {
      await new Promise<void>((resolve) => server.close(() => resolve()));
      server.closeAllConnections?.();
      await rm(dir, { recursive: true, force: true });
    },
  };
  return service;
}
