// The main window's operations on the Google Fonts catalogue: loading it,
// installing and removing a family, opening its specimen page; and the
// catalogue section's automatic load.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, getGoogleFonts, installGoogleFont, uninstallGoogleFont } from "../../bridge";
import type { ToastFn } from "../../components/Toast";
import { automaticCatalogLoad, failedRefreshText } from "../../model/main/catalogRequests";
import {
  entriesAfterInstall,
  entriesAfterRemoval,
  installedElsewhere,
  removeGoogleFontQuestion,
  specimenUrl,
  withInstalling,
} from "../../model/main/windowState";
import { askConfirmation, openUrl } from "../shellServices";
import type { Live } from "./live";
import type { WindowState } from "./useWindowState";

export function useCatalogOperations(live: Live, state: WindowState, toast: ToastFn) {
  const { setCatalogLoading, setCatalogError, setCatalogEntries, setCatalogStale, setSnapshot, setInstallingFamilies } = state;

  const loadCatalog = useCallback(
    async (force: boolean) => {
      setCatalogLoading(true);
      setCatalogError(null);
      try {
        const answer = await getGoogleFonts(force, false);
        setCatalogEntries(answer.entries);
        setCatalogStale(answer.is_stale);
        // A refresh the user asked for that brought the saved copy back says so.
        const failed = force ? failedRefreshText(answer) : null;
        if (failed !== null) toast(failed, "error");
      } catch (failure) {
        setCatalogError(errorText(failure));
      } finally {
        setCatalogLoading(false);
      }
    },
    [toast],
  );

  const setInstalling = (family: string, on: boolean) => setInstallingFamilies((s) => withInstalling(s, family, on));

  const installCatalogFamily = useCallback(
    async (family: string) => {
      setInstalling(family, true);
      try {
        const result = await installGoogleFont(family, live.current.googleInstallFormat);
        setSnapshot(result.snapshot);
        setCatalogEntries((entries) => entriesAfterInstall(entries, family));
        if (result.failures.length > 0) toast(`${family}: ${result.failures.join("; ")}`, "error");
        else toast(`Installed ${family}`, "success");
      } catch (failure) {
        toast(`Couldn’t install ${family}: ${errorText(failure)}`, "error");
      } finally {
        setInstalling(family, false);
      }
    },
    [toast],
  );

  const removeCatalogFamily = useCallback(
    async (family: string) => {
      const elsewhere = installedElsewhere(live.current.catalogEntries, family);
      const question = removeGoogleFontQuestion(family, elsewhere);
      if (!(await askConfirmation(question.message, question.title, question.button))) return;
      setInstalling(family, true);
      try {
        const next = await uninstallGoogleFont(family);
        setSnapshot(next);
        setCatalogEntries((entries) => entriesAfterRemoval(entries, family, elsewhere, next));
      } catch (failure) {
        toast(errorText(failure), "error");
      } finally {
        setInstalling(family, false);
      }
    },
    [toast],
  );

  const openSpecimen = useCallback(
    async (family: string) => {
      try {
        await openUrl(specimenUrl(family));
      } catch (failure) {
        toast("Couldn’t open Google Fonts: " + errorText(failure), "error");
      }
    },
    [toast],
  );

  return { loadCatalog, installCatalogFamily, removeCatalogFamily, openSpecimen };
}

export type CatalogOperations = ReturnType<typeof useCatalogOperations>;

/**
 * Loads the catalogue once per visit to its section while it is empty or
 * stale, and again when the section has stayed shown for a day.
 */
export function useAutomaticCatalogLoad(inCatalog: boolean, state: WindowState, catalog: CatalogOperations) {
  const { catalogEntries, catalogStale, catalogLoading, catalogError } = state;
  const { loadCatalog } = catalog;
  const sentAt = useRef<number | null>(null);
  // Counts the day-long waits that ended, so the decision is made again.
  const [waitsEnded, setWaitsEnded] = useState(0);
  useEffect(() => {
    if (!inCatalog) {
      sentAt.current = null;
      return;
    }
    const now = Date.now();
    const next = automaticCatalogLoad({
      inCatalog,
      loading: catalogLoading,
      error: catalogError,
      entryCount: catalogEntries.length,
      stale: catalogStale,
      sentAt: sentAt.current,
      now,
    });
    if (next.kind === "load") {
      sentAt.current = now;
      void loadCatalog(false);
    } else if (next.kind === "wait") {
      const timer = setTimeout(() => setWaitsEnded((n) => n + 1), next.ms);
      return () => clearTimeout(timer);
    }
  }, [inCatalog, catalogEntries.length, catalogStale, catalogLoading, catalogError, loadCatalog, waitsEnded]);
}
