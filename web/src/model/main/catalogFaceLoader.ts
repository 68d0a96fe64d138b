// Loads catalogue families from the Google Fonts style sheets: requests of
// one render are gathered for 16 ms, grouped by mode and text, sent 24 to a
// sheet; a failing sheet is split into one request per family, and every
// alias is asked for at most once for the page's life.
import type { GoogleFontEntry } from "./deps";
import { catalogAlias, catalogSampleText, chunkPending, css2Url, rewriteCss, type CatalogRequest, type PendingRequest } from "./catalogRequests";

export interface CatalogLoaderHost {
  fetchCss(url: string): Promise<string>;
  /** Adds the style sheet text to the document's head. */
  addStyle(css: string): void;
  /** Loads the alias at 32px for the text; answers how many faces matched and loaded. */
  loadFont(alias: string, text: string): Promise<number>;
  setTimer(fn: () => void, ms: number): void;
}

interface Pending extends PendingRequest {
  settle: (loaded: boolean) => void;
}

export class CatalogFaceLoader {
  private readonly results = new Map<string, Promise<boolean>>();
  private pending: Pending[] = [];
  private timerSet = false;

  constructor(private readonly host: CatalogLoaderHost) {}

  /** Answers whether the family loaded under the request's alias. */
  request(entry: GoogleFontEntry, request: CatalogRequest): Promise<boolean> {
    const alias = catalogAlias(entry, request);
    const known = this.results.get(alias);
    if (known) return known;
    let settle!: (loaded: boolean) => void;
    const result = new Promise<boolean>((resolve) => (settle = resolve));
    this.results.set(alias, result);
    this.pending.push({ entry, request, alias, settle });
    if (!this.timerSet) {
      this.timerSet = true;
      this.host.setTimer(() => this.flush(), 16);
    }
    return result;
  }

  private flush(): void {
    this.timerSet = false;
    const taken = this.pending;
    this.pending = [];
    for (const chunk of chunkPending(taken)) void this.send(chunk);
  }

  private async send(chunk: Pending[]): Promise<void> {
    let css: string;
    try {
      css = await this.host.fetchCss(css2Url(chunk));
    } catch {
      if (chunk.length > 1) for (const p of chunk) void this.send([p]);
      else chunk[0]?.settle(false);
      return;
    }
    this.host.addStyle(rewriteCss(css, chunk));
    await Promise.all(
      chunk.map(async (p) => {
        const text = p.request.mode === "subset" ? p.request.text ?? "" : catalogSampleText(p.entry);
        try {
          p.settle((await this.host.loadFont(p.alias, text)) > 0);
        } catch {
          p.settle(false);
        }
      }),
    );
  }
}
