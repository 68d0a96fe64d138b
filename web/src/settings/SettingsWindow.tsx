// The settings window's root. For now: its frame and the Library row with
// the library's counts; the tabs are built on this frame.
import { useEffect, useLayoutEffect, useState } from "react";
import "./settingsWindow.css";
import { errorText, loadLibrary } from "../bridge";
import { countLabel, familyCountLabel } from "../model/formatters";
import type { LibrarySnapshot } from "../model/types";
import { useAppearance } from "../preferences/applyAppearance";

export function SettingsWindow() {
  const [library, setLibrary] = useState<LibrarySnapshot | null>(null);
  const [status, setStatus] = useState("");

  useLayoutEffect(() => {
    document.documentElement.classList.add("is-desktop", "settings-window");
  }, []);
  useAppearance();

  useEffect(() => {
    let live = true;
    loadLibrary().then(
      (snapshot) => live && setLibrary(snapshot),
      (failure) => live && setStatus(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, []);

  const summary = library?.summary;
  const detail = summary
    ? `${familyCountLabel(summary.total_families)} · ${countLabel(summary.total_fonts, "style", "styles")} · ${summary.inactive_fonts.toLocaleString()} inactive`
    : "Loading…";
  return (
    <div className="settings-frame" data-window="settings">
      <div className="settings-group">
        <div className="settings-row">
          <div className="settings-row-text">
            <div>Library</div>
            <div className="secondary" data-testid="library-counts">
              {detail}
            </div>
          </div>
          {status && <div className="settings-status">{status}</div>}
        </div>
      </div>
    </div>
  );
}
