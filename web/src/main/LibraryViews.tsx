// The three views of the listed families: the grid, the samples and the list,
// drawn in the shared windowed frames (only the items near the visible part
// are in the document). Items are memoised on their family record, selection
// and place, so a change that leaves a family alone (another family's switch)
// does not redraw it.
import { memo, useCallback, useEffect, useState, type CSSProperties, type MouseEvent } from "react";
import { ChevronLeftIcon, ChevronRightIcon, LockIcon } from "../components/Icon";
import { itemProps, WindowedColumn, WindowedGrid, type ItemCallbacks, type ItemPosition } from "../components/itemViews";
import type { FamilyGroup } from "../model/families";
import { formatKind, sampleTextFor, sourceLabel, styleCountLabel } from "../model/formatters";
import { protectedFamilyNote, sampleFontSize, shownFace, stepFace, switchValue, tileSize } from "../model/main/inspectorModel";
import { FaceSample } from "../components/preview/FaceSample";
import { ToggleSwitch } from "../components/preview/ToggleSwitch";
import { useNearViewport } from "../components/preview/nearViewport";

/** The item callbacks of the library views: every item can be dragged. */
export type LibraryViewCallbacks = ItemCallbacks & { dragIds: (key: string) => string[] };

export interface LibraryViewProps {
  /** The item callbacks, one stable object for the window's life. */
  view: LibraryViewCallbacks;
  families: readonly FamilyGroup[];
  selected: ReadonlySet<string>;
  size: number;
  previewText: string;
  onToggle: (family: FamilyGroup) => void;
}

interface ItemProps {
  family: FamilyGroup;
  selected: boolean;
  view: LibraryViewCallbacks;
  /** The item's place in the listed families and their number. */
  index: number;
  count: number;
}

const familyKeyOf = (f: FamilyGroup) => f.key;

/** The props every library item view takes, for one family at its place in the view. */
function familyItem(f: FamilyGroup, at: ItemPosition, v: Pick<LibraryViewProps, "selected" | "view">): ItemProps {
  return { family: f, selected: v.selected.has(f.key), view: v.view, index: at.index, count: at.count };
}

/** The toolbar band over the top of the content area. */
const toolbarBand = 64;

const stopClick = (e: MouseEvent) => e.stopPropagation();

// --- Grid ----------------------------------------------------------------------

const FamilyTile = memo(function FamilyTile({
  family,
  selected,
  view,
  index,
  count,
  faceId,
  onStep,
}: ItemProps & { faceId: string | undefined; onStep: (key: string, faceId: string) => void }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  // The stepped face is kept by id, so a rescan that reorders or removes
  // faces never shows another face in its place.
  const face = shownFace(family, faceId);
  const n = family.fonts.length;
  const step = (by: number) => (e: MouseEvent) => {
    e.stopPropagation();
    onStep(family.key, stepFace(family, faceId, by).id);
  };
  const sample = face.sample_text || "Aa";
  // The controls line is drawn from the first time the pointer comes over
  // the tile: a library of thousands of tiles carries no buttons it never shows.
  const [controls, setControls] = useState(false);
  return (
    <div
      ref={ref}
      className="tile-wrap mw-tile-wrap"
      data-inactive={family.status === "inactive"}
      title={`${family.name} — ${styleCountLabel(n)}`}
      onPointerEnter={controls ? undefined : () => setControls(true)}
      {...itemProps(family.key, selected, { index, count }, view)}
    >
      <div className="tile mw-tile">
        <FaceSample
          font={face}
          text={sample}
          enabled={near}
          subset
          className="tile-sample mw-tile-sample"
        />
        {family.isProtected ? (
          <span className="mw-tile-lock" title={protectedFamilyNote}>
            <LockIcon size={11} className="tertiary" />
          </span>
        ) : null}
        {family.status === "partial" ? (
          <span className="mw-tile-partial" title={`${family.activeCount} of ${n} styles active`} />
        ) : null}
        <div className="tile-caption mw-tile-caption secondary">{styleCountLabel(n)}</div>
        {controls ? (
          <div className="tile-controls mw-tile-controls secondary">
            {n > 1 ? (
              <button type="button" className="mw-step" aria-label="Previous style" onClick={step(-1)} onDoubleClick={stopClick}>
                <ChevronLeftIcon size={12} />
              </button>
            ) : (
              <span className="mw-step" />
            )}
            <span className="mw-tile-style">{face.style}</span>
            {n > 1 ? (
              <button type="button" className="mw-step" aria-label="Next style" onClick={step(1)} onDoubleClick={stopClick}>
                <ChevronRightIcon size={12} />
              </button>
            ) : (
              <span className="mw-step" />
            )}
          </div>
        ) : null}
      </div>
      <div className="tile-name mw-tile-name">{family.name}</div>
    </div>
  );
});

const gridSide = 16.25; // 1.25rem
const gridColumnGap = 6.5; // 0.5rem
const gridRowGap = 13; // 1rem

export function FamilyGrid(p: LibraryViewProps) {
  const tile = tileSize(p.size);
  // Sizes reach every tile through variables of the grid, so a tile carries
  // no style of its own.
  const style = {
    "--tile": `${tile}px`,
    "--tile-sample": `${Math.floor(tile * 0.4 + 0.5)}px`,
  } as CSSProperties;
  // The face each tile has stepped to, by family key, while that family is
  // listed: kept here, so a tile scrolled out of the window and back shows it.
  const [stepped, setStepped] = useState<ReadonlyMap<string, string>>(new Map());
  const onStep = useCallback((key: string, faceId: string) => setStepped((m) => new Map(m).set(key, faceId)), []);
  useEffect(() => {
    setStepped((m) => {
      if (m.size === 0) return m;
      const listed = new Set(p.families.map((f) => f.key));
      const kept = new Map([...m].filter(([key]) => listed.has(key)));
      return kept.size === m.size ? m : kept;
    });
  }, [p.families]);
  return (
    <WindowedGrid
      items={p.families}
      keyOf={familyKeyOf}
      className="mw-grid"
      style={style}
      minColumn={tile + 18}
      side={gridSide}
      columnGap={gridColumnGap}
      rowGap={gridRowGap}
      estimate={tile + 28}
      obscuredTop={toolbarBand}
      renderItem={(f, at) => (
        <FamilyTile
          key={f.key}
          {...familyItem(f, at, p)}
          faceId={stepped.get(f.key)}
          onStep={onStep}
        />
      )}
    />
  );
}

// --- Samples -------------------------------------------------------------------

const FamilyStrip = memo(function FamilyStrip({
  family,
  selected,
  view,
  index,
  count,
  fontSize,
  previewText,
  onToggle,
}: ItemProps & { fontSize: number; previewText: string; onToggle: (f: FamilyGroup) => void }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const text = sampleTextFor(family.rep, previewText === "" ? family.name : previewText);
  return (
    <div
      ref={ref}
      className="mw-strip"
      data-inactive={family.status === "inactive"}
      {...itemProps(family.key, selected, { index, count }, view)}
    >
      <div className="mw-strip-head">
        <span className="mw-strip-name">{family.name}</span>
        <span className="secondary">
          {styleCountLabel(family.fonts.length)}
          {family.isVariable ? " · Variable" : ""}
        </span>
        {family.isProtected ? (
          <span className="mw-lock" title={protectedFamilyNote}>
            <LockIcon size={10} className="tertiary" />
          </span>
        ) : null}
        <span className="mw-spacer" />
        <ToggleSwitch
          value={switchValue(family)}
          disabled={family.isProtected}
          title={family.isProtected ? protectedFamilyNote : undefined}
          label={`Activate ${family.name}`}
          onChange={() => onToggle(family)}
        />
      </div>
      <FaceSample font={family.rep} text={text} enabled={near} className="mw-strip-sample" style={{ fontSize }} />
    </div>
  );
});

export function FamilySamples(p: LibraryViewProps) {
  const fontSize = sampleFontSize(p.size);
  return (
    <WindowedColumn
      items={p.families}
      keyOf={familyKeyOf}
      className="mw-strips"
      estimate={Math.round(fontSize * 1.4 + 40)}
      gap={2}
      obscuredTop={toolbarBand}
      renderItem={(f, at) => (
        <FamilyStrip
          key={f.key}
          {...familyItem(f, at, p)}
          fontSize={fontSize}
          previewText={p.previewText}
          onToggle={p.onToggle}
        />
      )}
    />
  );
}

// --- List ----------------------------------------------------------------------

const FamilyRow = memo(function FamilyRow({
  family,
  selected,
  view,
  index,
  count,
  open,
  onOpen,
  onToggle,
}: ItemProps & { open: boolean; onOpen: (key: string) => void; onToggle: (f: FamilyGroup) => void }) {
  const [ref, near] = useNearViewport<HTMLDivElement>();
  const inactive = family.status === "inactive";
  return (
    <div ref={ref} className="mw-row-block">
      <div
        className="row mw-row"
        data-odd={index % 2 === 1}
        data-inactive={inactive}
        {...itemProps(family.key, selected, { index, count }, view)}
      >
        <button
          type="button"
          className="mw-disclosure secondary"
          aria-label={open ? "Collapse" : "Expand"}
          aria-expanded={open}
          data-open={open}
          onClick={(e) => {
            e.stopPropagation();
            onOpen(family.key);
          }}
          onDoubleClick={stopClick}
        >
          <ChevronRightIcon size={11} />
        </button>
        <span className={inactive ? "mw-row-name secondary" : "mw-row-name"}>
          <span className="mw-row-glyph">
            <FaceSample font={family.rep} text={family.rep.sample_text || "Aa"} enabled={near} subset style={{ fontSize: 15 }} />
          </span>
          <span className="mw-ellipsis">{family.name}</span>
          {family.isProtected ? (
            <span className="mw-lock" title={protectedFamilyNote}>
              <LockIcon size={10} className="tertiary" />
            </span>
          ) : null}
        </span>
        <span className="secondary mw-num">{family.fonts.length}</span>
        <span className="secondary mw-ellipsis">{formatKind(family.rep)}</span>
        <span className="secondary mw-ellipsis">{family.sources.map(sourceLabel).join(", ")}</span>
        <span className="mw-row-switch">
          <ToggleSwitch
            value={switchValue(family)}
            disabled={family.isProtected}
            title={family.isProtected ? protectedFamilyNote : undefined}
            label={`Activate ${family.name}`}
            onChange={() => onToggle(family)}
          />
        </span>
      </div>
      {open
        ? family.fonts.map((face) => (
            <div key={face.id} className="mw-row mw-face-line">
              <span />
              <span className={face.is_active ? "mw-face-style" : "mw-face-style secondary"}>
                <FaceSample font={face} text={face.style} enabled={near} subset />
              </span>
              <span className="secondary mw-num">{face.weight}</span>
              <span className="secondary mw-ellipsis">{face.postscript_name ?? ""}</span>
              <span className="secondary">{face.is_active ? "Active" : "Inactive"}</span>
              <span />
            </div>
          ))
        : null}
    </div>
  );
});

/** The toolbar band and the sticky header over the list's rows. */
const listTop = toolbarBand + 26;

export function FamilyList(p: LibraryViewProps) {
  const [opened, onOpen] = useOpenedFamilies();
  return (
    <div className="mw-list" role="presentation">
      <div className="mw-list-band" aria-hidden="true" />
      <div className="mw-row mw-list-header secondary" role="presentation">
        <span />
        <span>Name</span>
        <span>Styles</span>
        <span>Kind</span>
        <span>Source</span>
        <span className="mw-right">Active</span>
      </div>
      <WindowedColumn
        items={p.families}
        keyOf={familyKeyOf}
        className="mw-rows"
        estimate={30}
        gap={0}
        obscuredTop={listTop}
        renderItem={(f, at) => (
          <FamilyRow
            key={f.key}
            {...familyItem(f, at, p)}
            open={opened.has(f.key)}
            onOpen={onOpen}
            onToggle={p.onToggle}
          />
        )}
      />
    </div>
  );
}

/** The set of opened list families, which lives while the list stays on screen. */
function useOpenedFamilies(): [ReadonlySet<string>, (key: string) => void] {
  const [opened, setOpened] = useState<ReadonlySet<string>>(new Set());
  const toggle = useCallback(
    (key: string) =>
      setOpened((s) => {
        const next = new Set(s);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return next;
      }),
    [],
  );
  return [opened, toggle];
}

export interface EmptyStateProps {
  message: string;
  browseButton: boolean;
  onBrowse: () => void;
}

export function EmptyState({ message, browseButton, onBrowse }: EmptyStateProps) {
  return (
    <div className="mw-empty">
      <p className="secondary">{message}</p>
      {browseButton ? (
        <button type="button" className="push-button primary" onClick={onBrowse}>
          Browse Google Fonts
        </button>
      ) : null}
    </div>
  );
}
