// The backend's records as the page receives them. They are JSON values used
// as they arrive: these declarations describe them for the compiler only and
// nothing checks their shape at run time.

export type FontSource = "local" | "system" | "google_fonts";

export interface Axis {
  tag: string;
  name: string;
  min_value: number;
  default_value: number;
  max_value: number;
}

export interface Font {
  id: string;
  path: string;
  face_index: number;
  family: string;
  style: string;
  full_name: string;
  postscript_name: string | null;
  version: string | null;
  designer: string | null;
  weight: number;
  width: number;
  is_italic: boolean;
  is_monospaced: boolean;
  glyph_count: number;
  is_variable: boolean;
  axes: Axis[];
  scripts: string[];
  sample_text: string;
  is_active: boolean;
  is_system_protected: boolean;
  license: string | null;
  source: FontSource | string;
  file_size: number;
}

export interface Collection {
  id: string;
  name: string;
  font_ids: string[];
  is_project: boolean;
}

export type SmartField =
  | "family"
  | "style"
  | "postscript_name"
  | "designer"
  | "license"
  | "language"
  | "source"
  | "status"
  | "kind"
  | "format"
  | "weight"
  | "glyph_count";

export type SmartOp =
  | "contains"
  | "not_contains"
  | "is"
  | "is_not"
  | "begins_with"
  | "ends_with"
  | "greater_than"
  | "less_than";

export interface SmartRule {
  field: SmartField;
  op: SmartOp;
  value: string;
}

export interface SmartCollection {
  id: string;
  name: string;
  match_all: boolean;
  rules: SmartRule[];
}

export interface LibrarySummary {
  total_fonts: number;
  total_families: number;
  active_fonts: number;
  inactive_fonts: number;
  variable_fonts: number;
  estimated_memory_saved_mb: number;
}

/** What the backend did when its list of switched-off fonts for fontconfig could not be read. */
export interface ActivationRecovery {
  /** Where the damaged file was kept. */
  kept_as: string;
  /** Font files switched off again from the library's own records. */
  switched_off: number;
  /** One text for each file that could not be switched off again. */
  failures: string[];
}

export interface LibrarySnapshot {
  fonts: Font[];
  collections: Collection[];
  smart_collections: SmartCollection[];
  watched_folders: string[];
  summary: LibrarySummary;
  /** Present when that list was rebuilt since the library opened. */
  activation_recovery?: ActivationRecovery;
}

export interface ActivationReport {
  fonts: Font[];
  summary: LibrarySummary;
  failures: string[];
}

export interface GoogleFontEntry {
  family: string;
  category: string;
  variants: string[];
  axes: Axis[];
  subsets: string[];
  designers: string[];
  popularity: number;
  trending: number;
  date_added: string;
  last_modified: string;
  primary_script: string;
  is_noto: boolean;
  is_installed: boolean;
  installed_elsewhere: boolean;
  in_library: boolean;
}

export interface GoogleCatalog {
  entries: GoogleFontEntry[];
  is_stale: boolean;
  /** A download was tried and failed; the entries are the saved copy that answered instead. */
  download_failed?: boolean;
}

export interface InstallResult {
  snapshot: LibrarySnapshot;
  failures: string[];
}

export type InstallFormat = "variable" | "static";
export type CharsetPreset = "latin_basic" | "latin_extended" | "cyrillic" | "custom";
export type WebFontFormat = "woff2" | "ttf" | "otf";

export interface WebExport {
  font_face_css: string;
  tailwind_config_snippet: string;
  unicode_range: string;
}

/** A bulk deactivation rule, tagged by `kind`. */
export type DeactivationRule =
  | { kind: "keep_only_google_fonts" }
  | { kind: "keep_only_project"; collection_id: string }
  | { kind: "unused_for_days"; days: number };

/** What a written font report holds: its rows, and the protected faces a report of every face left out. */
export interface ReportWritten {
  written: number;
  left_out: number;
}

export interface RulePreview {
  fonts_to_deactivate: string[];
  estimated_additional_memory_saved_mb: number;
}
