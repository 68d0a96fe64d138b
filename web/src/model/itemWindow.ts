// The arithmetic of a windowed view: a column of rows (a grid's rows of
// tiles, or one strip or list row each) of which only those within about a
// screen of the scroller's visible part are drawn; the rest of the height is
// padding above and below them, so the scrollbar tells the whole length.
// Positions are in px from the top of the view's first row unless said.

/** Where an item sits in the whole list, for assistive technology. */
export interface ItemPosition {
  index: number;
  count: number;
}

/** The `aria-posinset` and `aria-setsize` of an item. */
export function itemAria(p: ItemPosition): { "aria-posinset": number; "aria-setsize": number } {
  return { "aria-posinset": p.index + 1, "aria-setsize": p.count };
}

/**
 * The tops of `count` rows and, last, the whole height (length count + 1).
 * A height that is not a finite positive number counts as `fallback`.
 */
export function rowOffsets(count: number, heightOf: (row: number) => number, fallback = 1): Float64Array {
  const out = new Float64Array(Math.max(0, count) + 1);
  for (let i = 0; i < count; i++) {
    const h = heightOf(i);
    out[i + 1] = out[i]! + (Number.isFinite(h) && h > 0 ? h : fallback);
  }
  return out;
}

/** The first row whose bottom lies below `y` (count when none). */
function rowBelow(offsets: ArrayLike<number>, y: number): number {
  const count = offsets.length - 1;
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1]! <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export interface RowWindow {
  /** The first drawn row. */
  first: number;
  /** One past the last drawn row. */
  end: number;
  /** Padding above the first drawn row and below the last one. */
  before: number;
  after: number;
}

/**
 * The rows that meet the band [top − margin, bottom + margin] (in the rows'
 * own coordinates), with the padding that stands for the others. An empty
 * band (nothing of the view is near) draws nothing.
 */
export function rowWindow(offsets: ArrayLike<number>, top: number, bottom: number, margin: number): RowWindow {
  const count = offsets.length - 1;
  const total = offsets[count] ?? 0;
  const from = Math.max(0, top - margin);
  const to = Math.min(total, bottom + margin);
  if (count <= 0 || to <= from) {
    const first = from >= total ? count : 0;
    return { first, end: first, before: first === 0 ? 0 : total, after: first === 0 ? total : 0 };
  }
  const first = rowBelow(offsets, from);
  let end = rowBelow(offsets, to);
  if (end < count && offsets[end]! < to) end += 1;
  end = Math.max(end, first + 1);
  return { first, end, before: offsets[first]!, after: total - offsets[end]! };
}

/** What the view knows of its scroller when it draws. */
export interface ScrollerView {
  scrollTop: number;
  height: number;
  /** The top of the view's first row in the scroller's content. */
  origin: number;
}

/** The rows to draw for a scroller position: those within a screen (by default) of the visible part. */
export function windowFor(offsets: ArrayLike<number>, s: ScrollerView, margin = s.height): RowWindow {
  const top = s.scrollTop - s.origin;
  return rowWindow(offsets, top, top + s.height, margin);
}

/**
 * The scroll position that brings [top, bottom) (in the scroller's content)
 * into the part of the scroller not covered by `obscuredTop` px at its top,
 * moving as little as it can; null when it is in view already. A row taller
 * than the free part shows its top.
 */
export function revealScrollTop(top: number, bottom: number, s: { scrollTop: number; height: number }, obscuredTop = 0): number | null {
  const visibleTop = s.scrollTop + obscuredTop;
  const visibleBottom = s.scrollTop + s.height;
  if (top >= visibleTop && bottom <= visibleBottom) return null;
  if (top < visibleTop || bottom - top > s.height - obscuredTop) return Math.max(0, top - obscuredTop);
  return Math.max(0, bottom - s.height);
}

/** The number of columns of at least `min` px (with `gap` between and `side` on both sides) that fit `width`. */
export function gridColumns(width: number, min: number, side: number, gap: number): number {
  if (!(width > 0) || !(min > 0)) return 1;
  return Math.max(1, Math.floor((width - 2 * side + gap) / (min + gap)));
}

export type Move = "previous" | "next" | "up" | "down";

/**
 * The item an arrow key moves to among `count` items laid out `columns` to a
 * row, in order: one back or on, or one row up or down in the same column
 * (down from above a short last row goes to its last item). Without a
 * current item it is the first; at an edge it stays.
 */
export function moveIndex(current: number, move: Move, count: number, columns: number): number {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return 0;
  const c = Math.max(1, columns);
  switch (move) {
    case "previous":
      return Math.max(0, current - 1);
    case "next":
      return Math.min(count - 1, current + 1);
    case "up":
      return current - c >= 0 ? current - c : current;
    case "down":
      if (current + c < count) return current + c;
      return Math.floor(current / c) < Math.floor((count - 1) / c) ? count - 1 : current;
  }
}
