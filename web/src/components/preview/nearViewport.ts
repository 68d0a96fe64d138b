// Whether an element has come near the visible part of its scroller. The
// root is the scrolling content area (handed down by ScrollRootContext): with
// the viewport as root the margin would not reach inside the scroller, whose
// own clipping hides everything beyond its edges. One Intersection Observer
// serves every element of one root and margin.
import { createContext, useContext, useEffect, useRef, useState, type RefObject } from "react";

export const ScrollRootContext = createContext<HTMLElement | null>(null);

type Callback = () => void;
interface Shared {
  observer: IntersectionObserver;
  callbacks: Map<Element, Callback>;
}

const byRoot = new WeakMap<object, Map<string, Shared>>();
const viewportKey = {};

function sharedObserver(root: HTMLElement | null, margin: string): Shared {
  const key = root ?? viewportKey;
  let margins = byRoot.get(key);
  if (!margins) byRoot.set(key, (margins = new Map()));
  let shared = margins.get(margin);
  if (!shared) {
    const callbacks = new Map<Element, Callback>();
    const observer = new IntersectionObserver(
      (records) => {
        for (const record of records) {
          if (!record.isIntersecting) continue;
          const cb = callbacks.get(record.target);
          if (!cb) continue;
          callbacks.delete(record.target);
          observer.unobserve(record.target);
          cb();
        }
      },
      { root, rootMargin: margin },
    );
    shared = { observer, callbacks };
    margins.set(margin, shared);
  }
  return shared;
}

/**
 * Watches an element once: answers a ref to attach and a flag that turns true
 * for good. The ref is a plain ref object, so attaching it costs no render.
 */
export function useNearViewport<T extends Element>(margin = "300px"): [RefObject<T | null>, boolean] {
  const root = useContext(ScrollRootContext);
  const ref = useRef<T | null>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!element || near) return;
    const shared = sharedObserver(root, margin);
    shared.callbacks.set(element, () => setNear(true));
    shared.observer.observe(element);
    return () => {
      shared.callbacks.delete(element);
      shared.observer.unobserve(element);
    };
  }, [near, root, margin]);
  return [ref, near];
}

/** The hook under the name the rest of the page knows it by. */
export const nearViewport = useNearViewport;
