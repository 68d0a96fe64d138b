// The items a windowed view has drawn, read in the page. Chromium (through
// playwright) and WebKitGTK (through WebDriver) both send the function to the
// page as its source text, so it uses nothing from its surroundings.

export interface DrawnItem {
  key: string;
  /** Place in the whole list and its length, as the item announces them. */
  pos: number;
  size: number;
  selected: boolean;
  /** Whether any of it is within the scroller's visible part (below the toolbar band). */
  visible: boolean;
}

/** Runs in the page: every drawn item of the main window's content area. */
export function drawnItems(): DrawnItem[] {
  const root = document.querySelector<HTMLElement>(".mw-content")!.getBoundingClientRect();
  return [...document.querySelectorAll<HTMLElement>("[data-family-key]")].map((el) => {
    const r = el.getBoundingClientRect();
    return {
      key: el.dataset.familyKey!,
      pos: Number(el.getAttribute("aria-posinset")),
      size: Number(el.getAttribute("aria-setsize")),
      selected: el.getAttribute("aria-selected") === "true",
      visible: r.bottom > root.top + 64 && r.top < root.bottom,
    };
  });
}
