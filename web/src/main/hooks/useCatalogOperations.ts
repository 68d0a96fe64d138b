// The main window's operations on the Google Fonts catalogue: loading it,
// installing and removing a family, opening its specimen page; and the
// catalogue section's automatic load.
import { useCallback, useEffect, useRef } from "react";
import { errorText, getGoogleFonts, installGoogleFont, uninstallGoogleFont } from "../../bridge";
import type { ToastFn } from "../../components/Toast";
import {
  automaticCatalogLoadDue,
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

  const emptyAutoAnswer = useRef(false);
  const loadCatalog = useCallback(async (force: boolean) => {
    setCatalogLoading(true);
    setCatalogError(null);
    try {
      const answer = await getGoogleFonts(force, false);
      setCatalogEntries(answer.entries);
      setCatalogStale(answer.is_stale);
      // An empty answer that is not stale would keep the automatic load
      // asking; it waits until the catalogue is shown again or the user asks.
      if (!force && answer.entries.length === 0 && !answer.is_stale) emptyAutoAnswer.current = true;
    } catch (failure) {
      setCatalogError(errorText(failure));
    } finally {
      setCatalogLoading(false);
    }
  }, []);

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

  return { loadCatalog, installCatalogFamily, removeCatalogFamily, openSpecimen, emptyAutoAnswer };
}

export type CatalogOperations = ReturnType<typeof useCatalogOperations>;

/** Loads the catalogue while its section is shown and it is empty or stale. */
export function useAutomaticCatalogLoad(inCatalog: boolean, state: WindowState, catalog: CatalogOperations) {
  const { catalogEntries, catalogStale, catalogLoading, catalogError } = state;
  const { loadCatalog, emptyAutoAnswer } = catalog;
  useEffect(() => {
    if (!inCatalog) {
      emptyAutoAnswer.current = false;
      return;
    }
    const due = automaticCatalogLoadDue({
      inCatalog,
      loading: catalogLoading,
      error: catalogError,
      emptyAnswerSeen: emptyAutoAnswer.current,
      entryCount: catalogEntries.length,
      stale: catalogStale,
    });
    if (due) void loadCatalog(false);
  }, [inCatalog, catalogEntries.length, catalogStale, catalogLoading, catalogError, loadCatalog]);
}
