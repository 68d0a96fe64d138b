import { useEffect, useState, useSyncExternalStore } from "react";
import { PreferenceBinding, type PreferenceDefinition, type PreferenceUpdate } from "../model/preferences";
import { pageStore } from "./pageStore";

/**
 * Binds one preference for the life of the component: read from storage
 * once when it is set up, listening to the other bindings' writes while it
 * is shown.
 */
export function usePreference<T>(definition: PreferenceDefinition<T>): [T, (update: PreferenceUpdate<T>) => void] {
  const [binding] = useState(() => new PreferenceBinding(pageStore(), definition));
  useEffect(() => binding.start(), [binding]);
  const value = useSyncExternalStore(binding.subscribe, binding.get, binding.get);
  return [value, binding.set];
}
