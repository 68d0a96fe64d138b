// The main window's shortcuts as its tooltips write them, in the desktop's
// words: Ctrl, Alt and Shift joined by "+".
export const shortcuts = {
  grid: "Ctrl+1",
  samples: "Ctrl+2",
  list: "Ctrl+3",
  sidebar: "Ctrl+Shift+S",
  info: "Ctrl+I",
  refresh: "Ctrl+R",
} as const;

/** A tooltip that ends with its shortcut: "Grid (Ctrl+1)". */
export function withShortcut(label: string, keys: string): string {
  return `${label} (${keys})`;
}
