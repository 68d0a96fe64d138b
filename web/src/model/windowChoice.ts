export type WindowKind = "main" | "settings";

/**
 * Which window the page renders, from its address's query text: exactly
 * "window=settings" selects the settings window; any other value, an empty
 * one or none selects the main window. Case-sensitive.
 */
export function chooseWindow(search: string): WindowKind {
  return new URLSearchParams(search).get("window") === "settings" ? "settings" : "main";
}
