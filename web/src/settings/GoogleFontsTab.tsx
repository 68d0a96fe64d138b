// Google Fonts: the install format and location, the state of the catalogue
// and its refresh, which tells the main window through
// "lumvex://catalog-changed" when fresh data came.
import { useEffect, useRef, useState } from "react";
import { emit, errorText, events, getGoogleFonts, inDesktopShell } from "../bridge";
import { DownloadIcon, FolderIcon } from "../components/Icon";
import { sharedPreferences } from "../model/preferences";
import { cachedCatalogState, catalogDetail, refreshOutcome, type StatusMessage } from "../model/settings/settingsModel";
import { usePreference } from "../preferences/usePreference";
import { SegmentedControl, SettingsRow, SettingsSection, StatusLine } from "./controls";
import { appDataDir, joinPath, revealPath } from "./shellOps";

const formatOptions = [
  ["variable", "Variable when available"],
  ["static", "Static styles"],
] as const;

export function GoogleFontsTab() {
  const [format, setFormat] = usePreference(sharedPreferences.googleInstallFormat);
  const [count, setCount] = useState<number | null>(null);
  const [stale, setStale] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [status, setStatus] = useState<StatusMessage | null>(null);
  const [location, setLocation] = useState("");
  const shown = useRef(true);
  const refreshingRef = useRef(false);

  useEffect(() => {
    shown.current = true;
    let live = true;
    getGoogleFonts(false, true).then(
      (answer) => {
        if (!live) return;
        const state = cachedCatalogState(answer);
        setCount(state.count);
        setStale(state.stale);
      },
      () => {},
    );
    if (inDesktopShell()) {
      appDataDir()
        .then((dir) => joinPath(dir, "Google Fonts"))
        .then(
          (path) => live && setLocation(path),
          () => {},
        );
    }
    return () => {
      live = false;
      shown.current = false;
    };
  }, []);

  const refresh = async () => {
    if (refreshingRef.current) return;
    refreshingRef.current = true;
    setRefreshing(true);
    setStatus(null);
    try {
      const outcome = refreshOutcome(await getGoogleFonts(true));
      if (outcome.announce && inDesktopShell()) await emit(events.catalogChanged).catch(() => {});
      if (shown.current) {
        setCount(outcome.count);
        setStale(outcome.stale);
        setStatus(outcome.status);
      }
    } catch (failure) {
      if (shown.current) setStatus({ text: errorText(failure), error: true });
    } finally {
      refreshingRef.current = false;
      if (shown.current) setRefreshing(false);
    }
  };

  const showLocation = async () => {
    try {
      if (location === "") throw new Error("no install location");
      await revealPath(location);
    } catch {
      // The folder does not exist before the first install: show the data folder.
      await revealPath(await appDataDir()).catch(() => {});
    }
  };

  return (
    <>
      <SettingsSection
        title="Installing"
        footer="Variable fonts cover every weight in one file. Static styles work better in older apps that don’t support variable fonts."
      >
        <SettingsRow label="Download">
          <SegmentedControl label="Install format" value={format} options={formatOptions} onChange={setFormat} />
        </SettingsRow>
        <SettingsRow
          label="Install location"
          detail={
            <span className="st-ellipsis" title={location}>
              {location === "" ? "—" : location}
            </span>
          }
        >
          <button type="button" className="push-button" onClick={() => void showLocation()}>
            <FolderIcon size={12} /> Show in File Manager
          </button>
        </SettingsRow>
      </SettingsSection>
      <SettingsSection title="Catalog" footer="Lumvex refreshes the catalog automatically once a day when you browse Google Fonts.">
        <SettingsRow label="Google Fonts catalog" detail={<span data-testid="catalog-detail">{catalogDetail(count, stale)}</span>}>
          <StatusLine status={status} />
          <button type="button" className="push-button" disabled={refreshing} onClick={() => void refresh()}>
            {refreshing ? <span className="spinner" aria-hidden="true" /> : <DownloadIcon size={12} />}
            Refresh Now
          </button>
        </SettingsRow>
      </SettingsSection>
    </>
  );
}
