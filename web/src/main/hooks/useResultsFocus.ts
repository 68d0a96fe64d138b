// The results as one stop in the Tab order. The list takes the focus once;
// inside it the focus sits on one item, and the arrow keys move it (and the
// selection) from item to item, scrolling the view to the target first.
// Controls inside the items are for the pointer: the keyboard has the
// family keys for them, so Tab never stops on each item's switch.
import { useCallback, useEffect, useRef, useState, type FocusEvent } from "react";
import { itemNavigator } from "../../components/itemViews";
import { menuPointOf, type MenuPoint } from "../../model/main/menus";
import type { Direction } from "../../model/main/selection";
import { selectOnly } from "../../model/main/windowState";
import type { Live } from "./live";
import type { WindowState } from "./useWindowState";

const itemSelector = (key: string) => `[data-family-key="${CSS.escape(key)}"]`;
const innerControls = "[data-family-key] :is(button, a[href], input, select, textarea, [tabindex])";
/** Frames to wait for a target the view has scrolled to but not drawn yet. */
const drawFrames = 30;

/** Where a menu opened from the keyboard for an item pops up: at the item as the view shows it. */
export function itemMenuPoint(root: HTMLElement | null, key: string): MenuPoint | undefined {
  const el = root?.querySelector<HTMLElement>(itemSelector(key));
  if (!el) return undefined;
  return menuPointOf(el.getBoundingClientRect(), { width: innerWidth, height: innerHeight });
}

/** Whether a key press's element is the results list or lies inside one of its items. */
export function isInResults(root: HTMLElement | null, el: Element | null): boolean {
  if (!root || !el) return false;
  return el === root || (root.contains(el) && el.closest("[data-family-key]") !== null);
}

export function useResultsFocus(live: Live, state: WindowState) {
  const { setSel, setCatalogSelection, contentEl } = state;
  const [focusWithin, setFocusWithin] = useState(false);
  const pointerPress = useRef(false);
  const frame = useRef(0);

  /** Puts the focus on an item, once the view has drawn it. */
  const focusItem = useCallback((key: string, scroll: boolean) => {
    cancelAnimationFrame(frame.current);
    let frames = 0;
    const attempt = () => {
      const root = live.current.contentEl;
      const el = root?.querySelector<HTMLElement>(itemSelector(key));
      if (el) {
        if (!el.hasAttribute("tabindex")) el.tabIndex = -1;
        el.focus({ preventScroll: !scroll });
      } else if (root && ++frames < drawFrames) frame.current = requestAnimationFrame(attempt);
    };
    attempt();
  }, []);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const choose = useCallback((key: string) => {
    if (live.current.inCatalog) setCatalogSelection(key);
    else setSel(selectOnly(key));
  }, []);

  const moveFocus = useCallback((direction: Direction) => {
    // The shown view walks its items in the model's order and scrolls the
    // target into its window: it may not be drawn yet.
    const l = live.current;
    const k = itemNavigator(l.contentEl)?.move(l.inCatalog ? l.catalogSelection : l.sel.focused, direction);
    if (k === null || k === undefined) return;
    choose(k);
    focusItem(k, false);
  }, []);

  /**
   * Enters the results: from the search field at the first item; by Tab at
   * the item the focus left (the focused family or the catalogue's
   * selection) while it is drawn, else at the first.
   */
  const enterResults = useCallback((atFirst: boolean) => {
    const l = live.current;
    const current = l.inCatalog ? l.catalogSelection : l.sel.focused;
    if (!atFirst && current !== null && l.contentEl?.querySelector(itemSelector(current))) {
      focusItem(current, true);
      return;
    }
    const k = itemNavigator(l.contentEl)?.move(null, "next");
    if (k === null || k === undefined) return;
    choose(k);
    focusItem(k, false);
  }, []);

  // Inner controls leave the Tab order as the view draws them (only what
  // was added is looked at, so scrolling a long view stays cheap); a focused
  // item that the view stopped drawing takes the focus with it, and the list
  // is a Tab stop again.
  useEffect(() => {
    if (!contentEl) return;
    const quiet = (within: Element) => {
      if (within.matches(innerControls) && (within as HTMLElement).tabIndex !== -1) (within as HTMLElement).tabIndex = -1;
      for (const el of within.querySelectorAll<HTMLElement>(innerControls)) if (el.tabIndex !== -1) el.tabIndex = -1;
    };
    quiet(contentEl);
    const observer = new MutationObserver((records) => {
      for (const record of records) for (const node of record.addedNodes) if (node instanceof Element) quiet(node);
      if (!contentEl.contains(document.activeElement)) setFocusWithin(false);
    });
    observer.observe(contentEl, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [contentEl]);

  const listProps = {
    // While the focus is inside, Shift+Tab from an item leaves the list
    // rather than stopping on the list itself.
    tabIndex: focusWithin ? -1 : 0,
    onPointerDown: () => {
      pointerPress.current = true;
      setTimeout(() => (pointerPress.current = false), 0);
    },
    onFocus: (e: FocusEvent<HTMLDivElement>) => {
      setFocusWithin(true);
      if (e.target === e.currentTarget && !pointerPress.current) enterResults(false);
    },
    onBlur: (e: FocusEvent<HTMLDivElement>) => {
      if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setFocusWithin(false);
    },
  };

  return { moveFocus, enterResults, listProps };
}

export type ResultsFocus = ReturnType<typeof useResultsFocus>;
