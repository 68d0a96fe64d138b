// The settings window: a tab bar and the chosen tab, each tab built afresh
// whenever it is chosen. The window shares no memory with the main window;
// preferences reach it through "lumvex://pref", and its library and
// catalogue operations tell it through "lumvex://library-changed" and
// "lumvex://catalog-changed".
import { useEffect, useLayoutEffect, useState, type ReactNode } from "react";
import "./settingsWindow.css";
import { inDesktopShell } from "../bridge";
import { GearIcon, GlobeIcon, GridIcon, type IconProps } from "../components/Icon";
import { useEdition } from "../main/edition";
import { windowTitle } from "../model/settings/settingsModel";
import { useAppearance } from "../preferences/applyAppearance";
import { GeneralTab } from "./GeneralTab";
import { GoogleFontsTab } from "./GoogleFontsTab";
import { LibraryTab } from "./LibraryTab";
import { closeThisWindow, setWindowTitle } from "./shellOps";

interface SettingsTab {
  id: string;
  label: string;
  icon: (props: IconProps) => ReactNode;
  render: () => ReactNode;
}

const builtInTabs: SettingsTab[] = [
  { id: "general", label: "General", icon: GearIcon, render: () => <GeneralTab /> },
  { id: "library", label: "Library", icon: GridIcon, render: () => <LibraryTab /> },
  { id: "google", label: "Google Fonts", icon: GlobeIcon, render: () => <GoogleFontsTab /> },
];

export function SettingsWindow() {
  const edition = useEdition();
  const tabs = [...builtInTabs, ...(edition.settingsTabs ?? [])];
  const [chosen, setChosen] = useState("general");
  const tab = tabs.find((t) => t.id === chosen);
  const title = windowTitle(tabs, chosen);

  useLayoutEffect(() => {
    document.documentElement.classList.add("is-desktop", "settings-window");
  }, []);
  useAppearance();

  // The title follows the chosen tab on every redraw.
  useEffect(() => {
    if (inDesktopShell()) setWindowTitle(title).catch(() => {});
  });

  // ⌘W closes this window (⌘⇧W gives "W" and does not).
  useEffect(() => {
    if (!inDesktopShell()) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey && e.key === "w") {
        e.preventDefault();
        closeThisWindow().catch(() => {});
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div className="st-window" data-window="settings">
      <nav className="st-tabbar" role="tablist" aria-label="Settings">
        {tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            className="settings-tab"
            aria-selected={t.id === chosen}
            data-on={t.id === chosen}
            onClick={() => setChosen(t.id)}
          >
            <t.icon size={22} />
            <span>{t.label}</span>
          </button>
        ))}
      </nav>
      <div className="scroll-area st-content" role="tabpanel" aria-label={title}>
        {tab ? <div key={tab.id}>{tab.render()}</div> : null}
      </div>
    </div>
  );
}
