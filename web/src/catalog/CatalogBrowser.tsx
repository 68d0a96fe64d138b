// The Google Fonts catalogue browser: the filter bar and the three views of
// the entries with their install buttons and previews, drawn in the shared
// windowed frames. It holds no catalogue state: the main window hands it the
// visible list and takes every action back.
import { memo, useMemo, useRef, type MouseEvent, type ReactNode } from "react";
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
  installButtonState,
  languageChoices,
  samplesFontSize,
  samplesMeta,
  samplesText,
  sortChoices,
  subsetLabel,
  tileSize,
} from "../model/catalog/catalogBrowser";
import { catalogSampleText, useCatalogPreview } from "../components/preview/catalogPreview";
import { useNearViewport } from "../components/preview/nearViewport";
import { itemProps, WindowedColumn, WindowedGrid, type ItemCallbacks, type ItemPosition } from "../components/itemViews";
import type { CatalogBrowserProps } from "../main/mountPoints";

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
  selected: boolean;
  cb: ItemCallbacks;
  index: number;
  count: number;
  installing: boolean;
  onInstall: (family: string) => void;
}

const entryKeyOf = (e: GoogleFontEntry) => e.family;

/** The props every catalogue item view takes, for one entry at its place in the view. */
function entryItem(e: GoogleFontEntry, at: ItemPosition, v: Pick<ViewProps, "selected" | "cb" | "installing" | "onInstall">): ItemProps {
  return {
    entry: e,
    selected: v.selected === e.family,
    cb: v.cb,
    index: at.index,
    count: at.count,
    installing: v.installing.has(e.family),
    onInstall: v.onInstall,
  };
}

/** The toolbar band over the top of the content area. */
const toolbarBand = 64;

// --- Grid ----------------------------------------------------------------------

const CatalogTile = memo(function CatalogTile({ entry, selected, cb, index, count, installing, onInstall, tile }: ItemProps & { tile: number }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const text = catalogSampleText(entry);
  const preview = useCatalogPreview(entry, near, { mode: "subset", text });
  return (
    <div
      ref={ref}
      className="tile-wrap cb-tile-wrap"
      title={`${entry.family} — ${entry.category}`}
      style={{ width: tile + 12 }}
      {...itemProps(entry.family, selected, { index, count }, cb)}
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
    <WindowedGrid
      items={entries}
      keyOf={entryKeyOf}
      className="cb-grid"
      minColumn={tile + 18}
      side={16.25}
      columnGap={6.5}
      rowGap={13}
      estimate={tile + 28}
      obscuredTop={toolbarBand}
      renderItem={(e, at) => (
        <CatalogTile
          key={e.family}
          {...entryItem(e, at, rest)}
          tile={tile}
        />
      )}
    />
  );
}

// --- Samples -------------------------------------------------------------------

const CatalogStrip = memo(function CatalogStrip({
  entry,
  selected,
  cb,
  index,
  count,
  installing,
  onInstall,
  fontSize,
  previewText,
}: ItemProps & { fontSize: number; previewText: string }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const preview = useCatalogPreview(entry, near, { mode: "full" });
  return (
    <div ref={ref} className="cb-strip" {...itemProps(entry.family, selected, { index, count }, cb)}>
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
    <WindowedColumn
      items={entries}
      keyOf={entryKeyOf}
      className="cb-strips"
      estimate={Math.round(fontSize * 1.4 + 40)}
      gap={2}
      obscuredTop={toolbarBand}
      renderItem={(e, at) => (
        <CatalogStrip
          key={e.family}
          {...entryItem(e, at, rest)}
          fontSize={fontSize}
          previewText={previewText}
        />
      )}
    />
  );
}

// --- List ----------------------------------------------------------------------

const CatalogRow = memo(function CatalogRow({ entry, selected, cb, index, count, installing, onInstall }: ItemProps) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const text = catalogSampleText(entry);
  const preview = useCatalogPreview(entry, near, { mode: "subset", text });
  return (
    <div ref={ref} className="row cb-row" data-odd={index % 2 === 1} {...itemProps(entry.family, selected, { index, count }, cb)}>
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
      <WindowedColumn
        items={entries}
        keyOf={entryKeyOf}
        className="cb-rows"
        estimate={30}
        gap={0}
        obscuredTop={toolbarBand + 28}
        renderItem={(e, at) => (
          <CatalogRow
            key={e.family}
            {...entryItem(e, at, rest)}
          />
        )}
      />
    </div>
  );
}

interface ViewProps {
  entries: readonly GoogleFontEntry[];
  size: number;
  previewText: string;
  selected: string | null;
  cb: ItemCallbacks;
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

// --- Browser -------------------------------------------------------------------

export function CatalogBrowser(p: CatalogBrowserProps) {
  const cb = useEntryCallbacks(p);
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
    const view = { entries: p.entries, size: p.size, previewText: p.previewText, selected: p.selected, cb, installing: p.installing, onInstall: p.onInstall };
    content = body === "grid" ? <CatalogGrid {...view} /> : body === "strips" ? <CatalogSamples {...view} /> : <CatalogList {...view} />;
  }
  return (
    <div className="cb-browser" data-mount="catalog-browser">
      <FilterBar filters={p.filters} onFilters={p.onFilters} subsets={p.subsets} visible={p.entries.length} total={p.totalCount} />
      {content}
    </div>
  );
}

/**
 * The items' callbacks, one object while the handlers stay, so memoised
 * items are not redrawn. A context-menu request selects the entry first;
 * catalogue items are not dragged.
 */
function useEntryCallbacks(p: CatalogBrowserProps): ItemCallbacks {
  const entries = useRef(p.entries);
  entries.current = p.entries;
  const { onSelect, onOpen, onContextMenu } = p;
  return useMemo(
    () => ({
      onItemClick: (family: string) => onSelect(family),
      onItemDoubleClick: (family: string) => onOpen(family),
      onItemContextMenu: (family: string, e: MouseEvent) => {
        const entry = entries.current.find((x) => x.family === family);
        if (!entry) return;
        onSelect(family);
        onContextMenu(entry, e);
      },
    }),
    [onSelect, onOpen, onContextMenu],
  );
}
