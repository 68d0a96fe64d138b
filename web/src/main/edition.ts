// What an edition adds to the page: sidebar items with views of their own,
// watched folders and settings tabs. Read from one context; a window that is
// given none works with the empty record.
import { createContext, useContext, type ReactNode } from "react";
import type { LibrarySnapshot } from "../model/types";
import type { IconProps } from "../components/Icon";

export interface EditionRenderArgs {
  snapshot: LibrarySnapshot;
  setSnapshot: (next: LibrarySnapshot | ((current: LibrarySnapshot) => LibrarySnapshot)) => void;
  toast: (message: string, kind?: string) => void;
}

export interface EditionSidebarItem {
  id: string;
  label: string;
  icon: (props: IconProps) => ReactNode;
  subtitle?: string;
  render: (args: EditionRenderArgs) => ReactNode;
}

export interface WatchedFolderOperations {
  add: (path: string) => Promise<LibrarySnapshot>;
  remove: (path: string) => Promise<LibrarySnapshot>;
}

export interface EditionSettingsTab {
  id: string;
  label: string;
  icon: (props: IconProps) => ReactNode;
  render: () => ReactNode;
}

export interface EditionExtension {
  sidebarHeading?: string;
  sidebarItems?: EditionSidebarItem[];
  watchedFolders?: WatchedFolderOperations;
  settingsTabs?: EditionSettingsTab[];
}

export const emptyEdition: EditionExtension = {};

export const EditionContext = createContext<EditionExtension>(emptyEdition);

export function useEdition(): EditionExtension {
  return useContext(EditionContext);
}
