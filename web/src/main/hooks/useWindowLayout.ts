// Where the sidebar and the inspector go at the window's current width
// (model/main/windowLayout), and the sidebar's show and hide, which open the
// collapsed sidebar over the content while the window is narrow and set the
// preference otherwise.
import { useCallback, useEffect, useMemo, useState } from "react";
import { windowLayout } from "../../model/main/windowLayout";
import { previewSizeOf } from "../../model/main/windowState";
import type { PreferenceUpdate } from "../../model/preferences";
import { useLatest } from "./useLatest";
import type { MainPreferences } from "./useMainPreferences";

export function useWindowLayout(prefs: MainPreferences) {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  const [overlayOpen, setOverlayOpen] = useState(false);
  const layout = windowLayout({
    width,
    size: previewSizeOf(prefs.size),
    sidebarOpen: prefs.sidebarOpen !== false,
    inspectorOpen: prefs.inspectorOpen === true,
    sidebarOverlayOpen: overlayOpen,
  });
  // A window wide enough again shows the sidebar as its preference says.
  useEffect(() => {
    if (!layout.sidebarCollapsed) setOverlayOpen(false);
  }, [layout.sidebarCollapsed]);

  const collapsed = useLatest(layout.sidebarCollapsed);
  const { setSidebarOpen: storeSidebarOpen } = prefs;
  const setSidebarOpen = useCallback(
    (update: PreferenceUpdate<boolean>) => {
      if (collapsed.current) setOverlayOpen((v) => (typeof update === "function" ? update(v) : update));
      else storeSidebarOpen(update);
    },
    [collapsed, storeSidebarOpen],
  );
  const closeOverlay = useCallback(() => setOverlayOpen(false), []);
  // The preferences as the window's keys use them: their sidebar toggle is this one.
  const keyPrefs = useMemo(() => ({ ...prefs, setSidebarOpen }), [prefs, setSidebarOpen]);
  return { layout, setSidebarOpen, closeOverlay, keyPrefs };
}
