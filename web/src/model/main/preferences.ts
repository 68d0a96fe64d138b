// The preferences only the main window binds, with their defaults.
import type { PreferenceDefinition } from "../preferences";
import type { GoogleFilters, Section } from "./sections";
import { defaultGoogleFilters } from "./sections";

export const mainPreferences = {
  section: { key: "section", initial: { kind: "all" } } as PreferenceDefinition<Section | unknown>,
  viewMode: { key: "viewMode", initial: "grid" } as PreferenceDefinition<string>,
  size: { key: "size", initial: 25 } as PreferenceDefinition<number>,
  sidebarOpen: { key: "sidebarOpen", initial: true } as PreferenceDefinition<boolean>,
  inspectorOpen: { key: "inspectorOpen", initial: false } as PreferenceDefinition<boolean>,
  statusFilter: { key: "statusFilter", initial: "all" } as PreferenceDefinition<string>,
  variableOnly: { key: "variableOnly", initial: false } as PreferenceDefinition<boolean>,
  monoOnly: { key: "monoOnly", initial: false } as PreferenceDefinition<boolean>,
  googleFilters: { key: "googleFilters", initial: defaultGoogleFilters } as PreferenceDefinition<GoogleFilters>,
} as const;

/** Reads a stored catalogue filter set, filling what is missing or mistyped from the defaults. */
export function googleFiltersOf(stored: unknown): GoogleFilters {
  const s = (stored && typeof stored === "object" ? stored : {}) as Record<string, unknown>;
  return {
    category: typeof s.category === "string" ? s.category : "",
    subset: typeof s.subset === "string" ? s.subset : "",
    sort: typeof s.sort === "string" ? s.sort : "popular",
    variableOnly: s.variableOnly === true,
  };
}
