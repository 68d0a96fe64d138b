// The latest value for callbacks that must stay the same object for the
// window's life (the views memoise their items on them).
import { useRef, type RefObject } from "react";

export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
