import type { LibrarySnapshot } from "./types";

/**
 * The empty library: the main window's library before the first answer, and
 * the answer to a library request outside the desktop shell. A fresh object
 * each time, so no caller can change another's copy.
 */
export function emptySnapshot(): LibrarySnapshot {
  return {
    fonts: [],
    collections: [],
    smart_collections: [],
    watched_folders: [],
    summary: {
      total_fonts: 0,
      total_families: 0,
      active_fonts: 0,
      inactive_fonts: 0,
      variable_fonts: 0,
      estimated_memory_saved_mb: 0,
    },
  };
}
