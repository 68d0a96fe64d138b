// The shell services the main window uses: native context menus, the
// confirmation dialog, the folder picker, Show in File Manager, opening a URL and
// the clipboard. Every call goes through the bridge's `invoke`.
import { inDesktopShell, invoke, listen } from "../bridge";
import type { MenuEntry, MenuPoint } from "../model/main/menus";

/** The shell's context-menu event: the menu's id and the chosen entry, or null. */
export const menuEvent = "lumvex://menu";

type NativeEntry = "separator" | { id?: string; text: string; enabled?: boolean; checked?: boolean; accelerator?: string; items?: NativeEntry[] };

/** Converts entries to the shell's form, numbering the actions. */
export function nativeMenu(entries: readonly MenuEntry[], actions: Map<string, () => void>): NativeEntry[] {
  return entries.map((entry): NativeEntry => {
    if (entry === "separator") return "separator";
    const enabled = entry.enabled ?? true;
    if (entry.items) return { text: entry.label, enabled, items: nativeMenu(entry.items, actions) };
    const id = `e${actions.size + 1}`;
    if (entry.action) actions.set(id, entry.action);
    else actions.set(id, () => {});
    if (entry.checked !== undefined) return { id, text: entry.label, enabled, checked: entry.checked };
    const item: NativeEntry = { id, text: entry.label, enabled };
    if (entry.accelerator) item.accelerator = entry.accelerator;
    return item;
  });
}

interface MenuChoice {
  menu: number;
  item: string | null;
}

/**
 * Pops a native menu up at the pointer (or at the point given, for a menu
 * opened from the keyboard), inside the shell and for a non-empty list only. The chosen entry's action runs when the shell reports the
 * choice; closing the menu runs nothing. Failures show nothing.
 */
export async function showContextMenu(entries: readonly MenuEntry[], at?: MenuPoint): Promise<void> {
  if (!inDesktopShell() || entries.length === 0) return;
  const actions = new Map<string, () => void>();
  const items = nativeMenu(entries, actions);
  let rid: number | undefined;
  let unlisten: (() => void) | undefined;
  try {
    let resolveChoice!: (choice: MenuChoice) => void;
    const choice = new Promise<MenuChoice>((resolve) => (resolveChoice = resolve));
    const early: MenuChoice[] = [];
    unlisten = await listen<MenuChoice>(menuEvent, (event) => {
      const payload = event.payload;
      if (!payload || typeof payload !== "object") return;
      if (rid === undefined) early.push(payload);
      else if (payload.menu === rid) resolveChoice(payload);
    });
    const answer = await invoke<number | { rid: number }>("plugin:menu|new", { items });
    rid = typeof answer === "number" ? answer : answer.rid;
    const seen = early.find((c) => c.menu === rid);
    if (seen) resolveChoice(seen);
    await invoke("plugin:menu|popup", at ? { rid, at: { Logical: { x: at.x, y: at.y } } } : { rid });
    const chosen = await choice;
    if (chosen.item !== null && typeof chosen.item === "string") actions.get(chosen.item)?.();
  } catch {
    // A menu that cannot be built or shown is simply not shown.
  } finally {
    unlisten?.();
    if (rid !== undefined) invoke("plugin:resources|close", { rid }).catch(() => {});
  }
}

/** The native warning dialog with the confirm button and "No"; answers yes only for the confirm button. */
export async function askConfirmation(message: string, title: string, confirmLabel: string): Promise<boolean> {
  try {
    const answer = await invoke<unknown>("plugin:dialog|message", {
      message,
      title,
      kind: "warning",
      okLabel: confirmLabel,
      cancelLabel: "No",
    });
    return answer === true || answer === confirmLabel;
  } catch {
    return false;
  }
}

/** The folder picker; answers the chosen path or null. */
export async function pickFolder(title: string): Promise<string | null> {
  const answer = await invoke<unknown>("plugin:dialog|open", { directory: true, multiple: false, title });
  if (typeof answer === "string") return answer;
  if (Array.isArray(answer) && typeof answer[0] === "string") return answer[0];
  return null;
}

/** Shows a file or folder in the file manager; failures are not reported. */
export function reveal(path: string): void {
  invoke("plugin:opener|reveal_item_in_dir", { paths: [path] }).catch(() => {});
}

export function openUrl(url: string): Promise<unknown> {
  return invoke("plugin:opener|open_url", { url });
}

/**
 * Puts text on the clipboard. In WebKitGTK a web clipboard write that a
 * native menu's choice starts is accepted (the packaged page is a secure
 * context), and so is the document's copy command; the copy command is the
 * fallback for a web view that refuses the first or lacks it. Failures are
 * not reported.
 */
export async function copyText(text: string): Promise<void> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return;
    }
  } catch {
    // Refused: the copy command below.
  }
  copyThroughDocument(text);
}

function copyThroughDocument(text: string): boolean {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  const focused = document.activeElement as HTMLElement | null;
  document.body.appendChild(area);
  area.select();
  let ok = false;
  try {
    ok = document.execCommand("copy");
  } catch {
    ok = false;
  }
  area.remove();
  focused?.focus?.();
  return ok;
}
