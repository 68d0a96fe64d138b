// The main window's start and the backend's events: the library's first
// load (and the rescan on launch), the saved catalogue, the events that
// replace what the window shows, and the fallback to All Fonts when the
// section shown goes away.
import { useEffect, useLayoutEffect, useRef } from "react";
import { errorText, events, getGoogleFonts, inDesktopShell, listen, loadLibrary, openSettingsWindow } from "../../bridge";
import type { ToastFn } from "../../components/Toast";
import type { LibrarySnapshot } from "../../model/types";
import { sharedSnapshot, withKeptFaces } from "../../model/faceTexts";
import { recoveryNotice } from "../../model/main/recoveryNotice";
import { allSection, sectionIsGone } from "../../model/main/sections";
import type { WatchedFolderOperations } from "../edition";
import type { LibraryOperations } from "./useLibraryOperations";
import type { WindowState } from "./useWindowState";
import type { WindowView } from "./useWindowView";

/** Marks the document when it is shown by the desktop shell rather than a plain browser. */
export function useDesktopClass() {
  useLayoutEffect(() => {
    document.documentElement.classList.toggle("is-desktop", inDesktopShell());
  }, []);
}

/** Loads the library once, then rescans when the preference asks; shows the saved catalogue meanwhile. */
export function useStartLoad(state: WindowState, rescanOnLaunch: boolean, toast: ToastFn, rescanFonts: () => Promise<void>) {
  const { setSnapshot, setLoaded, setCatalogEntries, setCatalogStale } = state;
  const started = useRef(false);
  const rescanOnLaunchRef = useRef(rescanOnLaunch);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    loadLibrary()
      .then(setSnapshot, (failure) => toast("Couldn’t open library: " + errorText(failure), "error"))
      .finally(() => {
        setLoaded(true);
        if (rescanOnLaunchRef.current !== false) void rescanFonts();
      });
    getGoogleFonts(false, true).then(
      (answer) => {
        if (answer.entries.length === 0) return;
        setCatalogEntries((current) => (current.length > 0 ? current : answer.entries));
        setCatalogStale(answer.is_stale);
      },
      () => {},
    );
  }, [toast, rescanFonts]);
}

/** The library and catalogue change events and the settings request, while the window is shown. */
export function useBackendEvents(state: WindowState) {
  const { setSnapshot, setCatalogEntries, setCatalogStale } = state;
  useEffect(() => {
    if (!inDesktopShell()) return;
    let gone = false;
    const stops: Array<() => void> = [];
    const keep = (p: Promise<() => void>) =>
      p.then(
        (stop) => (gone ? stop() : stops.push(stop)),
        () => {},
      );
    keep(listen<LibrarySnapshot>(events.libraryChanged, (e) => setSnapshot((held) => withKeptFaces(held, sharedSnapshot(e.payload)))));
    keep(
      listen(events.catalogChanged, () => {
        getGoogleFonts(false, false).then(
          (answer) => {
            setCatalogEntries(answer.entries);
            setCatalogStale(answer.is_stale);
          },
          () => {},
        );
      }),
    );
    keep(listen(events.openSettings, () => void openSettingsWindow()));
    return () => {
      gone = true;
      stops.forEach((stop) => stop());
    };
  }, []);
}

/** Tells, once each, of a rebuilt list of switched-off fonts that a snapshot carries (first load, rescan or event). */
export function useRecoveryNotice(state: WindowState, toast: ToastFn) {
  const recovery = state.snapshot.activation_recovery;
  const told = useRef<string | null>(null);
  useEffect(() => {
    const text = recoveryNotice(recovery, told.current);
    if (text === null || !recovery) return;
    told.current = recovery.kept_as;
    toast(text, "error");
  }, [recovery, toast]);
}

/** Goes back to All Fonts when the collection, smart collection, folder or edition view shown is gone. */
export function useSectionFallback(
  state: WindowState,
  view: WindowView,
  watched: WatchedFolderOperations | undefined,
  goToSection: LibraryOperations["goToSection"],
) {
  const { loaded, snapshot } = state;
  const { section, key, editionItems } = view;
  useEffect(() => {
    if (!loaded) return;
    if (sectionIsGone(section, snapshot, editionItems, watched !== undefined)) goToSection(allSection);
    // Examined again when the section, the collections, the smart collections, the folders or the edition change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, key, snapshot.collections, snapshot.smart_collections, snapshot.watched_folders, editionItems, watched]);
}
