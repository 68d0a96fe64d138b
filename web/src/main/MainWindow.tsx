// The main window's root. For now it holds the frame of the window (sidebar
// and content surfaces), the library's counts and the toasts; the sidebar,
// toolbar, views and inspectors are built on this frame.
import { useEffect, useLayoutEffect, useState } from "react";
import "./mainWindow.css";
import { errorText, events, inDesktopShell, listen, loadLibrary, openSettingsWindow } from "../bridge";
import { GridIcon } from "../components/Icon";
import { ToastStack, useToasts } from "../components/Toast";
import { familyCountLabel, faceCountLabel } from "../model/formatters";
import { emptySnapshot } from "../model/snapshot";
import type { LibrarySnapshot } from "../model/types";
import { useAppearance } from "../preferences/applyAppearance";

export function MainWindow() {
  const [library, setLibrary] = useState<LibrarySnapshot>(emptySnapshot);
  const [loaded, setLoaded] = useState(false);
  const { toasts, toast, dismiss } = useToasts();

  useLayoutEffect(() => {
    document.documentElement.classList.toggle("is-desktop", inDesktopShell());
  }, []);
  useAppearance();

  useEffect(() => {
    let live = true;
    loadLibrary().then(
      (snapshot) => {
        if (!live) return;
        setLibrary(snapshot);
        setLoaded(true);
      },
      (failure) => {
        if (!live) return;
        setLoaded(true);
        toast(errorText(failure), "error");
      },
    );
    return () => {
      live = false;
    };
  }, [toast]);

  // The application menu's "Settings…" reaches the page as an event.
  useEffect(() => {
    if (!inDesktopShell()) return;
    let stop: (() => void) | undefined;
    let gone = false;
    listen(events.openSettings, () => void openSettingsWindow()).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      () => {},
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  const { summary } = library;
  return (
    <div className="window app-frame" data-window="main">
      <aside className="sidebar-panel app-sidebar" aria-label="Library">
        <div className="sidebar-heading">Library</div>
        <button type="button" className="sidebar-item" data-selected="true">
          <GridIcon className="sidebar-icon" />
          <span>All Fonts</span>
        </button>
      </aside>
      <main className="content-surface app-content" data-loaded={loaded}>
        <h1 className="app-title">All Fonts</h1>
        <p className="secondary" data-testid="library-counts">
          {familyCountLabel(summary.total_families)} · {faceCountLabel(summary.total_fonts)} ·{" "}
          {summary.inactive_fonts.toLocaleString()} inactive
        </p>
      </main>
      <ToastStack toasts={toasts} onDismiss={dismiss} />
    </div>
  );
}
