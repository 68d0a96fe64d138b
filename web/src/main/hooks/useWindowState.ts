// The main window's state besides its preferences: the library, the
// selection, the catalogue and what is being edited. The steps that change it
// are the pure functions of model/main/windowState.
import { useRef, useState } from "react";
import { emptySnapshot } from "../../model/snapshot";
import type { GoogleFontEntry, LibrarySnapshot } from "../../model/types";
import type { SelectionState } from "../../model/main/selection";
import { noSelection, type SmartDraft } from "../../model/main/windowState";

export function useWindowState() {
  const [snapshot, setSnapshot] = useState<LibrarySnapshot>(emptySnapshot);
  const [loaded, setLoaded] = useState(false);
  const [scanning, setScanning] = useState(false);
  const [query, setQuery] = useState("");
  const [sel, setSel] = useState<SelectionState>(noSelection);
  const [catalogSelection, setCatalogSelection] = useState<string | null>(null);
  const [catalogEntries, setCatalogEntries] = useState<GoogleFontEntry[]>([]);
  const [catalogLoading, setCatalogLoading] = useState(false);
  const [catalogError, setCatalogError] = useState<string | null>(null);
  const [catalogStale, setCatalogStale] = useState(true);
  const [installingFamilies, setInstallingFamilies] = useState<ReadonlySet<string>>(new Set());
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [smartDraft, setSmartDraft] = useState<SmartDraft | null>(null);
  const [contentEl, setContentEl] = useState<HTMLDivElement | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  return {
    snapshot,
    setSnapshot,
    loaded,
    setLoaded,
    scanning,
    setScanning,
    query,
    setQuery,
    sel,
    setSel,
    catalogSelection,
    setCatalogSelection,
    catalogEntries,
    setCatalogEntries,
    catalogLoading,
    setCatalogLoading,
    catalogError,
    setCatalogError,
    catalogStale,
    setCatalogStale,
    installingFamilies,
    setInstallingFamilies,
    renamingId,
    setRenamingId,
    smartDraft,
    setSmartDraft,
    contentEl,
    setContentEl,
    searchRef,
  };
}

export type WindowState = ReturnType<typeof useWindowState>;
