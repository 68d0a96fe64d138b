// A text area that grows to hold its whole text, so that its lines wrap and
// the panel around it scrolls, and no line is ever shown cut by the field's
// edge. Its `rows` stay its least height.
import { useLayoutEffect, useRef, type DependencyList } from "react";

export function useFitHeight<T extends HTMLTextAreaElement>(deps: DependencyList) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const fit = () => {
      el.style.height = "auto";
      el.style.height = `${el.scrollHeight}px`;
    };
    fit();
    // The width (a resized window) and the face (once loaded) move the lines.
    // Only a change of width refits: the fit itself changes the height.
    let width = el.clientWidth;
    const observer = new ResizeObserver(() => {
      if (el.clientWidth === width) return;
      width = el.clientWidth;
      fit();
    });
    observer.observe(el);
    document.fonts?.addEventListener?.("loadingdone", fit);
    return () => {
      observer.disconnect();
      document.fonts?.removeEventListener?.("loadingdone", fit);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return ref;
}
