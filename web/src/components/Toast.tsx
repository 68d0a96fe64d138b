import { useCallback, useRef, useState } from "react";
import "./toast.css";
import { dismissToast, pushToast, toastLifetime, type Toast, type ToastKind } from "../model/toasts";

export type { Toast, ToastKind } from "../model/toasts";
export type ToastFn = (message: string, kind?: ToastKind | string) => void;

/**
 * The toast list of one window: `toast` adds one and starts its timer,
 * `dismiss` removes one. Timers are never cancelled: a timer whose toast has
 * already gone finds nothing to remove.
 */
export function useToasts(): { toasts: readonly Toast[]; toast: ToastFn; dismiss: (id: number) => void } {
  const [toasts, setToasts] = useState<readonly Toast[]>([]);
  const nextId = useRef(1);
  const dismiss = useCallback((id: number) => setToasts((current) => dismissToast(current, id)), []);
  const toast = useCallback<ToastFn>(
    (message, kind = "info") => {
      const id = nextId.current++;
      setToasts((current) => pushToast(current, { id, message, kind }));
      setTimeout(() => dismiss(id), toastLifetime(kind));
    },
    [dismiss],
  );
  return { toasts, toast, dismiss };
}

export function ToastStack({ toasts, onDismiss }: { toasts: readonly Toast[]; onDismiss: (id: number) => void }) {
  return (
    <div className="toast-stack" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <button
          key={toast.id}
          type="button"
          className="toast toast-item"
          data-kind={toast.kind}
          onClick={() => onDismiss(toast.id)}
        >
          <span className="toast-dot" />
          <span className="toast-message">{toast.message}</span>
        </button>
      ))}
    </div>
  );
}
