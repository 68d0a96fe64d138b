import { inDesktopShell } from "./transport";

export const settingsWindowLabel = "settings";

/**
 * Brings the settings window forward, creating it when none is open. Inside
 * the shell only; every failure is ignored. The look-up and the creation are
 * not atomic: of two near-simultaneous requests the shell refuses the second
 * window with the same label, and that refusal is ignored too.
 */
export async function openSettingsWindow(): Promise<void> {
  if (!inDesktopShell()) return;
  try {
    const windows = await import("./webviewWindow");
    const labels = await windows.getAllWindows();
    if (Array.isArray(labels) && labels.includes(settingsWindowLabel)) {
      await windows.setFocus(settingsWindowLabel);
      return;
    }
    await windows.createWebviewWindow({
      label: settingsWindowLabel,
      url: "index.html?window=settings",
      title: "General",
      width: 640,
      height: 560,
      resizable: false,
      minimizable: false,
      maximizable: false,
      center: true,
      focus: true,
    });
  } catch {
    // Reported nowhere: the menu item simply does nothing this time.
  }
}
