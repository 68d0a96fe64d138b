// General: appearance, preview text, the launch rescan and the data folder.
import { FolderIcon } from "../components/Icon";
import { ToggleSwitch } from "../components/preview/ToggleSwitch";
import { sharedPreferences } from "../model/preferences";
import { usePreference } from "../preferences/usePreference";
import { SegmentedControl, SettingsRow, SettingsSection } from "./controls";
import { appDataDir, joinPath, revealPath } from "./shellOps";

const appearanceOptions = [
  ["system", "Auto"],
  ["light", "Light"],
  ["dark", "Dark"],
] as const;

async function showDataFolder(): Promise<void> {
  // Shows the folder with the library database selected.
  await revealPath(await joinPath(await appDataDir(), "library.sqlite"));
}

export function GeneralTab() {
  const [appearance, setAppearance] = usePreference(sharedPreferences.appearance);
  const [previewText, setPreviewText] = usePreference(sharedPreferences.previewText);
  const [rescanOnLaunch, setRescanOnLaunch] = usePreference(sharedPreferences.rescanOnLaunch);
  return (
    <>
      <SettingsSection title="Appearance">
        <SettingsRow label="Appearance">
          <SegmentedControl label="Appearance" value={appearance} options={appearanceOptions} onChange={setAppearance} />
        </SettingsRow>
        <SettingsRow label="Preview text" detail="Used for samples and the info panel. Leave empty to show each font’s name.">
          <input
            className="field st-text-field"
            type="text"
            aria-label="Preview text"
            spellCheck={false}
            value={typeof previewText === "string" ? previewText : ""}
            onChange={(e) => setPreviewText(e.target.value)}
          />
        </SettingsRow>
      </SettingsSection>
      <SettingsSection title="Startup">
        <SettingsRow label="Check for font changes when Lumvex opens" detail="Rescans font folders in the background. Only changed files are read.">
          <ToggleSwitch value={rescanOnLaunch === true} label="Check for font changes on launch" onChange={() => setRescanOnLaunch((v) => v !== true)} />
        </SettingsRow>
      </SettingsSection>
      <SettingsSection title="Data" footer="Holds your library index, collections and the Google Fonts catalog cache.">
        <SettingsRow label="Lumvex data folder">
          <button type="button" className="push-button" onClick={() => void showDataFolder().catch(() => {})}>
            <FolderIcon size={12} /> Show in File Manager
          </button>
        </SettingsRow>
      </SettingsSection>
    </>
  );
}
