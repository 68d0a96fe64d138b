// The shell's window operations, loaded on first use (the first opening of
// the settings window), not with the page.
import { invoke } from "./transport";

/** The labels of every open window. */
export function getAllWindows(): Promise<string[]> {
  return invoke<string[]>("plugin:window|get_all_windows");
}

export function setFocus(label: string): Promise<void> {
  return invoke<void>("plugin:window|set_focus", { label });
}

export interface WebviewWindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  resizable: boolean;
  minimizable: boolean;
  maximizable: boolean;
  center: boolean;
  focus: boolean;
}

export function createWebviewWindow(options: WebviewWindowOptions): Promise<void> {
  return invoke<void>("plugin:webview|create_webview_window", { options });
}
