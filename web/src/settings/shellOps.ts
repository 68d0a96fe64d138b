// The shell operations that the settings window and the edition views use
// beyond the main window's (which live in main/shellServices.ts): the data
// folder, joining paths, the window title, closing the window and the save
// dialog.
import { invoke } from "../bridge";

/** The per-user application data folder: the backend's data folder. */
export async function appDataDir(): Promise<string> {
  const dir = await invoke<unknown>("plugin:path|resolve_directory", { directory: "appData" });
  if (typeof dir !== "string" || dir === "") throw new Error("The application data folder is unknown");
  return dir;
}

export async function joinPath(...paths: string[]): Promise<string> {
  const joined = await invoke<unknown>("plugin:path|join", { paths });
  if (typeof joined !== "string" || joined === "") throw new Error("The path could not be joined");
  return joined;
}

export function setWindowTitle(title: string): Promise<void> {
  return invoke<void>("plugin:window|set_title", { title });
}

/** Closes the calling window. */
export function closeThisWindow(): Promise<void> {
  return invoke<void>("plugin:window|close", {});
}

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: Array<{ name: string; extensions: string[] }>;
}

/** The native save dialog; the chosen path, or null when cancelled. */
export async function chooseSavePath(options: SaveDialogOptions): Promise<string | null> {
  const answer = await invoke<unknown>("plugin:dialog|save", { ...options });
  return typeof answer === "string" && answer !== "" ? answer : null;
}

/** Shows a file or folder in the file manager; rejects when the shell cannot. */
export function revealPath(path: string): Promise<void> {
  return invoke<void>("plugin:opener|reveal_item_in_dir", { paths: [path] });
}
