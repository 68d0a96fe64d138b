// The main window's short messages: at most three, oldest first.

export type ToastKind = "info" | "success" | "error";

export interface Toast {
  id: number;
  message: string;
  kind: ToastKind | string;
}

export const maxToasts = 3;

/** The list with the new toast last; only the newest three remain. */
export function pushToast(toasts: readonly Toast[], toast: Toast): Toast[] {
  return [...toasts.slice(-(maxToasts - 1)), toast];
}

/** The list without the toast of that id; an unknown id changes nothing (the same list). */
export function dismissToast(toasts: readonly Toast[], id: number): readonly Toast[] {
  return toasts.some((toast) => toast.id === id) ? toasts.filter((toast) => toast.id !== id) : toasts;
}

/** How long a toast stays: 7000 ms for an error, 3200 ms for any other kind. */
export function toastLifetime(kind: string): number {
  return kind === "error" ? 7000 : 3200;
}
