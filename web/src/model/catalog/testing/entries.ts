// Catalogue entries for the model tests: a plain static Latin family with what a test changes.
import type { GoogleFontEntry } from "../../types";

export function entry(over: Partial<GoogleFontEntry> & { family: string }): GoogleFontEntry {
  return {
    category: "Sans Serif",
    variants: ["400"],
    axes: [],
    subsets: ["latin"],
    designers: [],
    popularity: 0,
    trending: 0,
    date_added: "",
    last_modified: "",
    primary_script: "latin",
    is_noto: false,
    is_installed: false,
    installed_elsewhere: false,
    in_library: false,
    ...over,
  };
}
