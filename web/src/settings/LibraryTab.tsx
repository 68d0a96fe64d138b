// Library: system fonts, bulk confirmation, watched folders, the index and
// its rescan. The tab keeps its own copy of the library, loaded each time it
// is shown and replaced by "lumvex://library-changed"; what it changes it
// announces with that event, so the main window takes the same snapshot.
import { useEffect, useRef, useState } from "react";
import { emit, errorText, events, inDesktopShell, listen, loadLibrary, rescanLibrary } from "../bridge";
import { FolderIcon } from "../components/Icon";
import { useEdition } from "../main/edition";
import { ToggleSwitch } from "../components/preview/ToggleSwitch";
import { pickFolder, reveal } from "../main/shellServices";
import { folderName } from "../model/main/sections";
import { sharedPreferences } from "../model/preferences";
import { alreadyWatchedText, isWatchedFolder, libraryDetail, type StatusMessage } from "../model/settings/settingsModel";
import type { LibrarySnapshot } from "../model/types";
import { usePreference } from "../preferences/usePreference";
import { SettingsRow, SettingsSection, StatusLine } from "./controls";

/** True while the component is shown; an answer that arrives later updates nothing. */
function useShown() {
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return shown;
}

export function LibraryTab() {
  const edition = useEdition();
  const watched = edition.watchedFolders;
  const [showSystemFonts, setShowSystemFonts] = usePreference(sharedPreferences.showSystemFonts);
  const [confirmBulk, setConfirmBulk] = usePreference(sharedPreferences.confirmBulkDeactivate);
  const [copy, setCopy] = useState<LibrarySnapshot | null>(null);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<StatusMessage | null>(null);
  const shown = useShown();
  const busyRef = useRef(false);

  useEffect(() => {
    let live = true;
    loadLibrary().then(
      (snapshot) => live && setCopy(snapshot),
      () => {}, // reported nowhere: the row keeps "Loading…"
    );
    let stop: (() => void) | undefined;
    if (inDesktopShell()) {
      listen<LibrarySnapshot>(events.libraryChanged, (e) => live && setCopy(e.payload)).then(
        (unlisten) => (live ? (stop = unlisten) : unlisten()),
        () => {},
      );
    }
    return () => {
      live = false;
      stop?.();
    };
  }, []);

  const run = async (request: () => Promise<LibrarySnapshot>, success: string) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setStatus(null);
    try {
      const snapshot = await request();
      if (shown.current) setCopy(snapshot);
      // Sent even when the tab was left meanwhile: the main window still takes it.
      if (inDesktopShell()) await emit(events.libraryChanged, snapshot).catch(() => {});
      if (shown.current) setStatus({ text: success, error: false });
    } catch (failure) {
      if (shown.current) setStatus({ text: errorText(failure), error: true });
    } finally {
      busyRef.current = false;
      if (shown.current) setBusy(false);
    }
  };

  const addFolder = async () => {
    if (!watched) return;
    let path: string | null;
    try {
      path = await pickFolder("Watch a Font Folder");
    } catch (failure) {
      if (shown.current) setStatus({ text: errorText(failure), error: true });
      return;
    }
    if (!path || !shown.current) return;
    // A folder that is watched already: nothing to record, nothing to rescan.
    if (copy && isWatchedFolder(copy.watched_folders, path)) {
      setStatus({ text: alreadyWatchedText(folderName(path)), error: false });
      return;
    }
    await run(() => watched.add(path), "Folder added.");
  };

  const folders = copy?.watched_folders ?? [];
  return (
    <>
      <SettingsSection title="Display">
        <SettingsRow label="Show system fonts in All Fonts" detail="System fonts stay available to apps either way.">
          <ToggleSwitch value={showSystemFonts === true} label="Show system fonts" onChange={() => setShowSystemFonts((v) => v !== true)} />
        </SettingsRow>
      </SettingsSection>
      <SettingsSection title="Activation">
        <SettingsRow label="Ask before deactivating many fonts" detail="Confirm when deactivating more than 20 families at once.">
          <ToggleSwitch value={confirmBulk === true} label="Ask before deactivating many fonts" onChange={() => setConfirmBulk((v) => v !== true)} />
        </SettingsRow>
      </SettingsSection>
      {watched ? (
        <SettingsSection
          title="Watched Folders"
          footer="Fonts in watched folders appear in your library. Linux doesn’t load them automatically, so they start inactive."
        >
          {folders.length === 0 ? <div className="settings-row secondary st-empty-row">No watched folders yet.</div> : null}
          {folders.map((path) => (
            <div key={path} className="settings-row st-folder-row" data-testid="watched-folder">
              <FolderIcon size={15} className="st-folder-icon" />
              <span className="st-folder-path" title={path}>
                {path}
              </span>
              <button type="button" className="push-button" onClick={() => reveal(path)}>
                Show
              </button>
              <button type="button" className="push-button" disabled={busy} onClick={() => void run(() => watched.remove(path), "Folder removed.")}>
                Remove
              </button>
            </div>
          ))}
          <div className="settings-row st-end-row">
            <button type="button" className="push-button" disabled={busy} onClick={() => void addFolder()}>
              Add Folder…
            </button>
          </div>
        </SettingsSection>
      ) : null}
      <SettingsSection title="Index">
        <SettingsRow label="Library" detail={<span data-testid="library-detail">{libraryDetail(copy)}</span>}>
          <StatusLine status={status} />
          <button type="button" className="push-button" disabled={busy} onClick={() => void run(rescanLibrary, "Library is up to date.")}>
            {busy ? <span className="spinner" aria-hidden="true" /> : null}
            Rescan Now
          </button>
        </SettingsRow>
      </SettingsSection>
    </>
  );
}
