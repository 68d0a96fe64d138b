// The page's bridge to the backend and the shell.
export { emit, inDesktopShell, invoke, listen, shellMissingText, shellWindowLabel } from "./transport";
export type { InvokeArgs, LumvexShell, ShellEvent } from "./transport";
export * from "./commands";
export { openSettingsWindow } from "./settingsWindow";
export { emptySnapshot } from "../model/snapshot";
export { errorText } from "../model/errorText";
export { events } from "./events";
