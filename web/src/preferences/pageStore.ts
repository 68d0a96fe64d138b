// The page's one PreferenceStore: the web view's local storage and the
// shell's event "lumvex://pref" (nothing is sent outside the shell).
import { emit, inDesktopShell, listen, shellWindowLabel } from "../bridge/transport";
import { events } from "../bridge/events";
import { chooseWindow } from "../model/windowChoice";
import { PreferenceStore, type PreferenceBus, type PreferenceEvent, type PreferenceStorage } from "../model/preferences";

function pageStorage(): PreferenceStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null; // storage refused (a sandboxed view): defaults, writes dropped
  }
}

const pageBus: PreferenceBus = {
  emit: (event) => (inDesktopShell() ? emit(events.pref, event) : undefined),
  listen: (handler) =>
    inDesktopShell()
      ? listen<PreferenceEvent>(events.pref, (received) => handler(received.payload))
      : () => {},
};

let store: PreferenceStore | undefined;

/** This page's store; its sender tag is the window's label and a token for this page. */
export function pageStore(): PreferenceStore {
  if (!store) {
    const label = shellWindowLabel() ?? chooseWindow(window.location.search);
    const token = Math.random().toString(36).slice(2, 10);
    store = new PreferenceStore(pageStorage(), pageBus, `${label}#${token}`);
  }
  return store;
}
