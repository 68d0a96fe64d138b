// The Google Fonts catalogue browser: the filter bar, the three views of the
// entries with their install buttons and previews, and the rendering of the
// list in steps of 120 as its end comes near. It holds no catalogue state:
// the main window hands it the visible list and takes every action back.
import { memo, useContext, useEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import "./catalog.css";
import { CheckIcon, DownloadIcon } from "../components/Icon";
import { styleCountLabel } from "../model/formatters";
import type { GoogleFontEntry } from "../model/types";
import type { GoogleFilters } from "../model/main/sections";
import {
  browserBody,
  catalogCategories,
  catalogCountText,
  categoryClicked,
  grownCount,
  installButtonState,
  languageChoices,
  renderStep,
  samplesFontSize,
  samplesMeta,
  samplesText,
  sortChoices,
  subsetLabel,
  tileSize,
} from "../model/catalog/catalogBrowser";
import { catalogSampleText, useCatalogPreview } from "../components/preview/catalogPreview";
import { ScrollRootContext, useNearViewport } from "../components/preview/nearViewport";
import type { CatalogBrowserProps } from "../main/mountPoints";

interface EntryCallbacks {
  selected: string | null;
  onSelect: (family: string) => void;
  onOpen: (family: string) => void;
  onContextMenu: (entry: GoogleFontEntry, event: MouseEvent) => void;
}

/** The attributes and handlers every catalogue item carries; catalogue items are not dragged. */
function catalogItemHandlers(entry: GoogleFontEntry, cb: EntryCallbacks) {
  const selected = cb.selected === entry.family;
  return {
    "data-family-key": entry.family,
    "data-selected": selected,
    "aria-selected": selected,
    role: "option",
    draggable: false,
    onClick: (e: MouseEvent) => {
      e.stopPropagation();
      cb.onSelect(entry.family);
    },
    onDoubleClick: () => cb.onOpen(entry.family),
    onContextMenu: (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      cb.onSelect(entry.family);
      cb.onContextMenu(entry, e);
    },
  };
}

const stop = (e: MouseEvent) => e.stopPropagation();

export function InstallButton({
  entry,
  installing,
  onInstall,
  compact = false,
}: {
  entry: GoogleFontEntry;
  installing: boolean;
  onInstall: (family: string) => void;
  compact?: boolean;
}) {
  const state = installButtonState(entry, installing, compact);
  if (state.kind === "installed") {
    return (
      <span className="cb-installed" data-compact={compact}>
        <CheckIcon size={13} />
        {state.text ? <span>{state.text}</span> : null}
      </span>
    );
  }
  return (
    <button
      type="button"
      className={compact ? "push-button cb-install cb-install-compact" : "push-button cb-install"}
      disabled={state.disabled}
      title={state.tooltip}
      aria-label={state.ariaLabel}
      onClick={(e) => {
        e.stopPropagation();
        onInstall(entry.family);
      }}
      onDoubleClick={stop}
    >
      {state.spinner ? <span className="spinner" aria-hidden="true" /> : <DownloadIcon size={13} />}
      {state.text ? <span>{state.text}</span> : null}
    </button>
  );
}

function previewState(state: string): "loading" | "ready" {
  return state === "idle" ? "loading" : "ready";
}

interface ItemProps {
  entry: GoogleFontEntry;
  cb: EntryCallbacks;
  installing: boolean;
  onInstall: (family: string) => void;
}

// --- Grid ----------------------------------------------------------------------

const CatalogTile = memo(function CatalogTile({ entry, cb, installing, onInstall, tile }: ItemProps & { tile: number }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const text = catalogSampleText(entry);
  const preview = useCatalogPreview(entry, near, { mode: "subset", text });
  return (
    <div
      ref={ref}
      className="tile-wrap cv-auto cb-tile-wrap"
      title={`${entry.family} — ${entry.category}`}
      style={{ width: tile + 12, containIntrinsicSize: `${tile + 12}px ${tile + 28}px` }}
      {...catalogItemHandlers(entry, cb)}
    >
      <div className="tile cb-tile" style={{ width: tile, height: tile }}>
        <span
          className="sample cb-tile-sample"
          data-state={previewState(preview.state)}
          style={{ fontFamily: preview.fontFamily, fontSize: Math.round(tile * 0.4) }}
        >
          {text}
        </span>
        <div className={entry.is_installed ? "cb-tile-corner" : "tile-controls cb-tile-corner"}>
          <InstallButton entry={entry} installing={installing} onInstall={onInstall} compact />
        </div>
        <div className="secondary cb-tile-caption">{styleCountLabel(entry.variants.length)}</div>
      </div>
      <div className="tile-name">{entry.family}</div>
    </div>
  );
});

export function CatalogGrid({ entries, size, ...rest }: ViewProps) {
  const tile = tileSize(size);
  return (
    <div className="cb-grid" style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${tile + 18}px, 1fr))` }}>
      {entries.map((e) => (
        <CatalogTile key={e.family} entry={e} tile={tile} cb={rest.cb} installing={rest.installing.has(e.family)} onInstall={rest.onInstall} />
      ))}
    </div>
  );
}

// --- Samples -------------------------------------------------------------------

const CatalogStrip = memo(function CatalogStrip({
  entry,
  cb,
  installing,
  onInstall,
  fontSize,
  previewText,
}: ItemProps & { fontSize: number; previewText: string }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const preview = useCatalogPreview(entry, near, { mode: "full" });
  return (
    <div
      ref={ref}
      className="cv-auto cb-strip"
      style={{ containIntrinsicSize: `auto ${Math.round(fontSize * 1.4 + 40)}px` }}
      {...catalogItemHandlers(entry, cb)}
    >
      <div className="cb-strip-head">
        <span className="cb-strip-name">{entry.family}</span>
        <span className="secondary cb-ellipsis">{samplesMeta(entry)}</span>
        <span className="cb-spacer" />
        <InstallButton entry={entry} installing={installing} onInstall={onInstall} />
      </div>
      <span
        className="sample cb-strip-sample"
        data-state={previewState(preview.state)}
        style={{ fontFamily: preview.fontFamily, fontSize }}
      >
        {samplesText(entry, previewText)}
      </span>
    </div>
  );
});

export function CatalogSamples({ entries, size, previewText, ...rest }: ViewProps) {
  const fontSize = samplesFontSize(size);
  return (
    <div className="cb-strips">
      {entries.map((e) => (
        <CatalogStrip
          key={e.family}
          entry={e}
          cb={rest.cb}
          installing={rest.installing.has(e.family)}
          onInstall={rest.onInstall}
          fontSize={fontSize}
          previewText={previewText}
        />
      ))}
    </div>
  );
}

// --- List ----------------------------------------------------------------------

const CatalogRow = memo(function CatalogRow({ entry, cb, installing, onInstall, odd }: ItemProps & { odd: boolean }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const text = catalogSampleText(entry);
  const preview = useCatalogPreview(entry, near, { mode: "subset", text });
  return (
    <div
      ref={ref}
      className="row cv-auto cb-row"
      data-odd={odd}
      style={{ containIntrinsicSize: "auto 30px" }}
      {...catalogItemHandlers(entry, cb)}
    >
      <span className="cb-row-name">
        <span className="cb-row-glyph">
          <span className="sample" data-state={previewState(preview.state)} style={{ fontFamily: preview.fontFamily, fontSize: 15 }}>
            {text}
          </span>
        </span>
        <span className="cb-ellipsis">{entry.family}</span>
      </span>
      <span className="secondary cb-ellipsis">{entry.category}</span>
      <span className="secondary cb-num">{entry.variants.length}</span>
      <span className="secondary cb-ellipsis">{entry.subsets.map(subsetLabel).join(", ")}</span>
      <span className="cb-right">
        <InstallButton entry={entry} installing={installing} onInstall={onInstall} />
      </span>
    </div>
  );
});

export function CatalogList({ entries, ...rest }: ViewProps) {
  return (
    <div className="cb-list" role="presentation">
      <div className="cb-list-band" aria-hidden="true" />
      <div className="cb-row cb-list-header secondary" role="presentation">
        <span>Name</span>
        <span>Category</span>
        <span>Styles</span>
        <span>Languages</span>
        <span className="cb-right">Status</span>
      </div>
      {entries.map((e, i) => (
        <CatalogRow key={e.family} entry={e} cb={rest.cb} installing={rest.installing.has(e.family)} onInstall={rest.onInstall} odd={i % 2 === 1} />
      ))}
    </div>
  );
}

interface ViewProps {
  entries: readonly GoogleFontEntry[];
  size: number;
  previewText: string;
  cb: EntryCallbacks;
  installing: ReadonlySet<string>;
  onInstall: (family: string) => void;
}

// --- Filter bar ----------------------------------------------------------------

function FilterBar({
  filters,
  onFilters,
  subsets,
  visible,
  total,
}: {
  filters: GoogleFilters;
  onFilters: (f: GoogleFilters) => void;
  subsets: readonly (readonly [string, number])[];
  visible: number;
  total: number;
}) {
  const pill = (label: string, on: boolean, onClick: () => void) => (
    <button key={label} type="button" className="pill" data-on={on} aria-pressed={on} onClick={onClick}>
      {label}
    </button>
  );
  const languages = languageChoices(subsets);
  // A stored subset that the catalogue no longer lists still shows as chosen.
  if (filters.subset !== "" && !languages.some((l) => l.value === filters.subset))
    languages.push({ value: filters.subset, label: subsetLabel(filters.subset) });
  return (
    <div className="cb-filters">
      {pill("All", filters.category === "", () => onFilters(categoryClicked(filters, "")))}
      {catalogCategories.map((c) => pill(c, filters.category === c, () => onFilters(categoryClicked(filters, c))))}
      <span className="cb-rule" aria-hidden="true" />
      {pill("Variable", filters.variableOnly, () => onFilters({ ...filters, variableOnly: !filters.variableOnly }))}
      <select
        className="select"
        aria-label="Language support"
        value={filters.subset}
        onChange={(e) => onFilters({ ...filters, subset: e.target.value })}
      >
        {languages.map((l) => (
          <option key={l.value} value={l.value}>
            {l.label}
          </option>
        ))}
      </select>
      <select className="select" aria-label="Sort" value={sortChoices.some((s) => s.value === filters.sort) ? filters.sort : "popular"} onChange={(e) => onFilters({ ...filters, sort: e.target.value })}>
        {sortChoices.map((s) => (
          <option key={s.value} value={s.value}>
            {s.label}
          </option>
        ))}
      </select>
      <span className="cb-spacer" />
      <span className="secondary cb-count" data-testid="catalog-count">
        {catalogCountText(visible, total)}
      </span>
    </div>
  );
}

// --- Incremental rendering -----------------------------------------------------

/** The rendered count: 120, growing by 120 per report of the sentinel, back to 120 for a new list. */
function useShownCount(list: readonly unknown[]): [number, (n: number) => void] {
  const [state, setState] = useState({ list, shown: renderStep });
  if (state.list !== list) {
    const fresh = { list, shown: renderStep };
    setState(fresh);
    return [fresh.shown, (n) => setState({ list, shown: n })];
  }
  return [state.shown, (n) => setState({ list, shown: n })];
}

function Sentinel({ onNear, shown }: { onNear: () => void; shown: number }) {
  const ref = useRef<HTMLDivElement>(null);
  const root = useContext(ScrollRootContext);
  const onNearRef = useRef(onNear);
  onNearRef.current = onNear;
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    // A new watch after every growth: its first report says at once whether
    // the sentinel is still within reach.
    const observer = new IntersectionObserver(
      (records) => {
        if (records.some((r) => r.isIntersecting)) {
          observer.disconnect();
          onNearRef.current();
        }
      },
      { root, rootMargin: "800px" },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [shown, root]);
  return <div ref={ref} className="cb-sentinel" aria-hidden="true" />;
}

// --- Browser -------------------------------------------------------------------

export function CatalogBrowser(p: CatalogBrowserProps) {
  const [shown, setShown] = useShownCount(p.entries);
  const cb: EntryCallbacks = useStableCallbacks(p);
  const body = browserBody({ error: p.error, loading: p.loading, totalCount: p.totalCount, visibleCount: p.entries.length, viewMode: p.viewMode });
  let content: ReactNode;
  if (body === "error") {
    content = (
      <div className="cb-message cb-error">
        <div className="cb-error-title">Couldn’t load Google Fonts</div>
        <div className="secondary cb-error-text">{p.error}</div>
        <button type="button" className="push-button primary" onClick={p.onRetry}>
          Try Again
        </button>
      </div>
    );
  } else if (body === "loading") {
    content = (
      <div className="cb-message secondary cb-loading">
        <span className="spinner" aria-hidden="true" /> Loading the Google Fonts catalog…
      </div>
    );
  } else if (body === "empty") {
    content = <div className="cb-message secondary">No Google Fonts match these filters.</div>;
  } else {
    const rendered = p.entries.slice(0, shown);
    const view = { entries: rendered, size: p.size, previewText: p.previewText, cb, installing: p.installing, onInstall: p.onInstall };
    content = (
      <>
        {body === "grid" ? <CatalogGrid {...view} /> : body === "strips" ? <CatalogSamples {...view} /> : <CatalogList {...view} />}
        {shown < p.entries.length ? <Sentinel shown={shown} onNear={() => setShown(grownCount(shown, p.entries.length))} /> : null}
      </>
    );
  }
  return (
    <div className="cb-browser" data-mount="catalog-browser">
      <FilterBar filters={p.filters} onFilters={p.onFilters} subsets={p.subsets} visible={p.entries.length} total={p.totalCount} />
      {content}
    </div>
  );
}

/** One callbacks object while the selection and the handlers stay, so memoised items are not redrawn. */
function useStableCallbacks(p: CatalogBrowserProps): EntryCallbacks {
  const ref = useRef<EntryCallbacks | null>(null);
  const cur = ref.current;
  if (!cur || cur.selected !== p.selected || cur.onSelect !== p.onSelect || cur.onOpen !== p.onOpen || cur.onContextMenu !== p.onContextMenu) {
    ref.current = { selected: p.selected, onSelect: p.onSelect, onOpen: p.onOpen, onContextMenu: p.onContextMenu };
  }
  return ref.current!;
}
