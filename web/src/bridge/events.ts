/** The event names, exact. */
export const events = {
  openSettings: "lumvex://open-settings",
  libraryChanged: "lumvex://library-changed",
  catalogChanged: "lumvex://catalog-changed",
  pref: "lumvex://pref",
} as const;
