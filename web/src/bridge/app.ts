// The shell's application operations, loaded on first use (the first theme
// change), not with the page.
import { invoke } from "./transport";

/** "light" or "dark" forces a theme; null follows the system. */
export function setAppTheme(theme: unknown): Promise<void> {
  return invoke<void>("plugin:app|set_app_theme", { theme });
}
