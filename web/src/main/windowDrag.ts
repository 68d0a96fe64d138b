// Pressing in a drag region moves the window; a double press maximises it
// or gives it back its size. Controls inside a drag region keep their press.
import type { MouseEvent } from "react";
import { inDesktopShell, invoke } from "../bridge";

export function onWindowDragPress(e: MouseEvent) {
  if (e.button !== 0 || !inDesktopShell()) return;
  const target = e.target as Element;
  if (!target.closest("[data-drag-region]") || target.closest("button, input, label, select, textarea, a, [role=radiogroup]")) return;
  if (e.detail === 2) invoke("plugin:window|internal_toggle_maximize", {}).catch(() => {});
  else invoke("plugin:window|start_dragging", {}).catch(() => {});
}
