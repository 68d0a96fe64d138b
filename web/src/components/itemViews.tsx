// The one set of item views behind the library's and the catalogue's grid,
// samples and list: an item's attributes and handlers, and two windowed
// frames (a grid of equal tiles and a column of rows of any height) that draw
// only the items within about a screen of the scroller's visible part. The
// rest of the length is padding, so the scrollbar is true; the model keeps
// every item, so selection, Ctrl+A, menus and drags reach undrawn ones.
//
// The window is a small hook of our own rather than a virtualiser library:
// the arithmetic has to be pure and in model/ anyway (the keyboard reveal
// uses the same offsets), and the views share one scroller with a toolbar
// band and sticky headers that a library would have to be taught about.
import {
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type MouseEvent,
  type ReactNode,
  type RefObject,
} from "react";
import {
  gridColumns,
  itemAria,
  moveIndex,
  revealScrollTop,
  rowOffsets,
  windowFor,
  type ItemPosition,
  type Move,
  type RowWindow,
} from "../model/itemWindow";
import { dragPayload, fontsDragType } from "../model/main/drop";
import { ScrollRootContext } from "./preview/nearViewport";

export type { ItemPosition } from "../model/itemWindow";

// --- Items ---------------------------------------------------------------------

/** What a view reports of gestures on its items, by item key. */
export interface ItemCallbacks {
  onItemClick: (key: string, event: MouseEvent) => void;
  onItemDoubleClick: (key: string) => void;
  onItemContextMenu: (key: string, event: MouseEvent) => void;
  /** The face ids a drag from this item carries; items without it are not dragged. */
  dragIds?: (key: string) => string[];
}

/**
 * The attributes and handlers of every item: its key, its role as a list-box
 * option, its selection and place in the whole list; clicks and menus stay
 * with the item (the content area's own click would empty the selection).
 */
export function itemProps(key: string, selected: boolean, position: ItemPosition, cb: ItemCallbacks) {
  const dragIds = cb.dragIds;
  return {
    "data-family-key": key,
    role: "option",
    "aria-selected": selected,
    "data-selected": selected,
    ...itemAria(position),
    draggable: dragIds !== undefined,
    onClick: (e: MouseEvent) => {
      e.stopPropagation();
      cb.onItemClick(key, e);
    },
    onDoubleClick: () => cb.onItemDoubleClick(key),
    onContextMenu: (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      cb.onItemContextMenu(key, e);
    },
    onDragStart: dragIds
      ? (e: DragEvent) => {
          e.dataTransfer.setData(fontsDragType, dragPayload(dragIds(key)));
          e.dataTransfer.effectAllowed = "copy";
        }
      : undefined,
  };
}

// --- Keyboard --------------------------------------------------------------------

/** Moves the focus among a view's items in the model's order, bringing the target into the window first. */
export interface ItemNavigator {
  /** The key of the item the arrow key moves to, already scrolled to; null when there is none. */
  move(currentKey: string | null, move: Move): string | null;
}

const navigators = new WeakMap<HTMLElement, ItemNavigator>();

/** The navigator of the view shown in a scroller, if any. */
export function itemNavigator(root: HTMLElement | null): ItemNavigator | undefined {
  return root ? navigators.get(root) : undefined;
}

// --- The window ----------------------------------------------------------------------

interface Scroller {
  root: HTMLElement | null;
  /** The rows' container: its top is the first row's top. */
  container: RefObject<HTMLDivElement | null>;
}

function sameWindow(a: RowWindow, b: RowWindow): boolean {
  return a.first === b.first && a.end === b.end && a.before === b.before && a.after === b.after;
}

function originOf(root: HTMLElement, el: HTMLElement): number {
  return el.getBoundingClientRect().top - root.getBoundingClientRect().top + root.scrollTop;
}

/** A first window before the scroller is known: the first screen or so. */
const firstScreen = 1200;

/**
 * The rows to draw, following the scroller: recomputed after every render
 * (the offsets may have changed) and once a frame while it scrolls or
 * resizes; a new window only when the drawn rows change.
 */
function useRowWindow({ root, container }: Scroller, offsets: Float64Array): RowWindow {
  const [win, setWin] = useState<RowWindow>(() => windowFor(offsets, { scrollTop: 0, height: firstScreen, origin: 0 }));
  const offsetsRef = useRef(offsets);
  offsetsRef.current = offsets;
  const update = useCallback(() => {
    const el = container.current;
    if (!root || !el) return;
    const next = windowFor(offsetsRef.current, { scrollTop: root.scrollTop, height: root.clientHeight, origin: originOf(root, el) });
    setWin((w) => (sameWindow(w, next) ? w : next));
  }, [root, container]);
  useLayoutEffect(update);
  useEffect(() => {
    if (!root) return;
    let frame = 0;
    const schedule = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          update();
        });
    };
    root.addEventListener("scroll", schedule, { passive: true });
    const observer = new ResizeObserver(schedule);
    observer.observe(root);
    return () => {
      root.removeEventListener("scroll", schedule);
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [root, update]);
  // A window computed for other offsets (the list changed under it) is cut to the rows there are.
  const count = offsets.length - 1;
  if (win.end <= count) return win;
  const first = Math.min(win.first, count);
  return { first, end: count, before: offsets[first]!, after: 0 };
}

/** Registers the view's navigator with its scroller for as long as the view is shown. */
function useNavigator(root: HTMLElement | null, navigator: ItemNavigator): void {
  const ref = useRef(navigator);
  ref.current = navigator;
  useEffect(() => {
    if (!root) return;
    const stable: ItemNavigator = { move: (key, move) => ref.current.move(key, move) };
    navigators.set(root, stable);
    return () => {
      if (navigators.get(root) === stable) navigators.delete(root);
    };
  }, [root]);
}

function navigatorOf<T>(
  s: Scroller,
  items: readonly T[],
  keyOf: (item: T) => string,
  columns: number,
  offsets: Float64Array,
  obscuredTop: number,
): ItemNavigator {
  return {
    move(currentKey, move) {
      const current = currentKey === null ? -1 : items.findIndex((item) => keyOf(item) === currentKey);
      const target = moveIndex(current, move, items.length, columns);
      if (target < 0) return null;
      const el = s.container.current;
      if (s.root && el) {
        const row = Math.floor(target / columns);
        const origin = originOf(s.root, el);
        const top = revealScrollTop(origin + offsets[row]!, origin + offsets[row + 1]!, { scrollTop: s.root.scrollTop, height: s.root.clientHeight }, obscuredTop);
        if (top !== null) s.root.scrollTop = top;
      }
      return keyOf(items[target]!);
    },
  };
}

export interface WindowedViewProps<T> {
  items: readonly T[];
  keyOf: (item: T) => string;
  /** Draws one item; `position` is its place in the whole list. */
  renderItem: (item: T, position: ItemPosition) => ReactNode;
  className: string;
  style?: CSSProperties;
  /** Height of what covers the scroller's top over this view (the toolbar band, a sticky header). */
  obscuredTop: number;
}

function drawn<T>(items: readonly T[], from: number, to: number, renderItem: WindowedViewProps<T>["renderItem"]): ReactNode[] {
  const out: ReactNode[] = [];
  const count = items.length;
  for (let i = from; i < Math.min(to, count); i++) out.push(renderItem(items[i]!, { index: i, count }));
  return out;
}

// --- Grid ------------------------------------------------------------------------------

export interface WindowedGridProps<T> extends WindowedViewProps<T> {
  /** The least width of a column, px. */
  minColumn: number;
  /** Side padding and the gaps between columns and rows, px (as the style sheet draws them). */
  side: number;
  columnGap: number;
  rowGap: number;
  /** The height of one tile until one is drawn. */
  estimate: number;
}

/** The number of columns of at least `min` px that fit the scroller's width. */
function useColumns(root: HTMLElement | null, min: number, side: number, gap: number): number {
  const [width, setWidth] = useState(() => root?.clientWidth ?? window.innerWidth);
  useLayoutEffect(() => {
    if (!root) return;
    setWidth(root.clientWidth);
    const observer = new ResizeObserver(() => setWidth(root.clientWidth));
    observer.observe(root);
    return () => observer.disconnect();
  }, [root]);
  return gridColumns(width, min, side, gap);
}

/** Equal tiles, as many to a row as fit; rows of them drawn near the visible part. */
export function WindowedGrid<T>(p: WindowedGridProps<T>) {
  const root = useContext(ScrollRootContext);
  const container = useRef<HTMLDivElement>(null);
  const scroller = { root, container };
  const columns = useColumns(root, p.minColumn, p.side, p.columnGap);
  // Tiles are all of one height: the first drawn one gives it.
  const [tileHeight, setTileHeight] = useState(p.estimate);
  useLayoutEffect(() => {
    const h = (container.current?.firstElementChild as HTMLElement | null)?.offsetHeight ?? 0;
    if (h > 0 && Math.abs(h - tileHeight) > 0.5) setTileHeight(h);
  });
  const rows = Math.ceil(p.items.length / columns);
  const pitch = tileHeight + p.rowGap;
  const offsets = useMemo(() => rowOffsets(rows, () => pitch), [rows, pitch]);
  const win = useRowWindow(scroller, offsets);
  useNavigator(root, navigatorOf(scroller, p.items, p.keyOf, columns, offsets, p.obscuredTop));
  const style: CSSProperties = {
    ...p.style,
    gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
    // Each row counts its gap below it, so the drawn rows (one gap short)
    // and the padding add up to the rows' true height.
    paddingTop: win.before,
    paddingBottom: win.after,
  };
  return (
    <div ref={container} className={p.className} style={style} data-columns={columns}>
      {drawn(p.items, win.first * columns, win.end * columns, p.renderItem)}
    </div>
  );
}

// --- Column ------------------------------------------------------------------------------

export interface WindowedColumnProps<T> extends WindowedViewProps<T> {
  /** The height of an item until it is drawn, px. */
  estimate: number;
  /** The space between items, px (as the style sheet draws it). */
  gap: number;
}

/** Items one under another, each measured as drawn; a drawn item keeps its measure while the view lives. */
export function WindowedColumn<T>(p: WindowedColumnProps<T>) {
  const root = useContext(ScrollRootContext);
  const container = useRef<HTMLDivElement>(null);
  const scroller = { root, container };
  // Measured heights by key; a new estimate (another text size) forgets them.
  const measured = useRef({ estimate: p.estimate, heights: new Map<string, number>() });
  if (measured.current.estimate !== p.estimate) measured.current = { estimate: p.estimate, heights: new Map() };
  const [version, setVersion] = useState(0);
  const { items, keyOf } = p;
  const offsets = useMemo(() => {
    const heights = measured.current.heights;
    return rowOffsets(items.length, (i) => (heights.get(keyOf(items[i]!)) ?? p.estimate) + p.gap);
    // The version names a change of the measured heights.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [items, keyOf, p.estimate, p.gap, version]);
  const win = useRowWindow(scroller, offsets);
  useNavigator(root, navigatorOf(scroller, items, keyOf, 1, offsets, p.obscuredTop));

  // Reads the drawn items' heights; a change moves the rows below them.
  const first = win.first;
  const measure = useCallback(() => {
    const el = container.current;
    if (!el) return;
    const heights = measured.current.heights;
    let changed = false;
    Array.from(el.children).forEach((child, i) => {
      const item = items[first + i];
      if (item === undefined) return;
      const h = (child as HTMLElement).offsetHeight;
      const key = keyOf(item);
      if (h > 0 && Math.abs((heights.get(key) ?? p.estimate) - h) > 0.5) {
        heights.set(key, h);
        changed = true;
      }
    });
    if (changed) setVersion((v) => v + 1);
  }, [items, keyOf, first, p.estimate]);
  useLayoutEffect(measure);
  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const observer = new ResizeObserver(() => measure());
    for (const child of Array.from(el.children)) observer.observe(child);
    return () => observer.disconnect();
  });

  const style: CSSProperties = { ...p.style, paddingTop: win.before, paddingBottom: win.after };
  return (
    <div ref={container} className={p.className} style={style}>
      {drawn(items, win.first, win.end, p.renderItem)}
    </div>
  );
}
