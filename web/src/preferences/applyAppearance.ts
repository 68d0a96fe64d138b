import { useEffect } from "react";
import { inDesktopShell } from "../bridge/transport";
import { sharedPreferences } from "../model/preferences";
import { usePreference } from "./usePreference";

/**
 * Hands the appearance to the shell as the application theme: none (follow
 * the system) for "system", otherwise the stored value itself. Inside the
 * shell only; a failure is ignored. The theme operation is loaded on first use.
 */
export function applyAppearance(appearance: unknown): void {
  if (!inDesktopShell()) return;
  import("../bridge/app")
    .then((app) => app.setAppTheme(appearance === "system" ? null : appearance))
    .catch(() => {});
}

/** A window's own binding of `appearance`: applied at start and after every change. */
export function useAppearance(): void {
  const [appearance] = usePreference(sharedPreferences.appearance);
  useEffect(() => applyAppearance(appearance), [appearance]);
}
