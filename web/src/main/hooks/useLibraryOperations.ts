// The main window's operations on the library: scanning, switching families
// on and off, collections, smart collections and watched folders. Each calls
// the backend, applies its answer through a step of model/main/windowState
// and tells the user of a failure.
import { useCallback } from "react";
import {
  addFontsToCollection,
  createCollection,
  createSmartCollection,
  deleteCollection,
  deleteSmartCollection,
  errorText,
  removeFontsFromCollection,
  renameCollection,
  rescanLibrary,
  setFontsActive,
  updateSmartCollection,
} from "../../bridge";
import type { ToastFn } from "../../components/Toast";
import type { FamilyGroup } from "../../model/families";
import type { Collection, SmartCollection, SmartRule } from "../../model/types";
import { withKeptFaces } from "../../model/faceTexts";
import {
  activationFailureText,
  bulkDeactivateQuestion,
  mergeActivationReport,
  planActivation,
  type ActivationTarget,
} from "../../model/main/activation";
import { allSection, folderName, type Section } from "../../model/main/sections";
import { faceIds } from "../../model/main/selection";
import { protectedFamilyNote } from "../../model/main/inspectorModel";
import {
  collectionName,
  deleteCollectionQuestion,
  deleteSmartCollectionQuestion,
  newCollectionName,
  newSmartDraft,
  noSelection,
  renameIsNeeded,
  withCollectionAdded,
  withCollections,
  withSmartCollectionAdded,
  withSmartCollections,
  type Question,
} from "../../model/main/windowState";
import { alreadyWatchedText, isWatchedFolder } from "../../model/settings/settingsModel";
import type { WatchedFolderOperations } from "../edition";
import { askConfirmation, pickFolder } from "../shellServices";
import type { Live } from "./live";
import type { MainPreferences } from "./useMainPreferences";
import type { WindowState } from "./useWindowState";

const ask = (q: Question) => askConfirmation(q.message, q.title, q.button);

export function useLibraryOperations(
  live: Live,
  state: WindowState,
  prefs: MainPreferences,
  toast: ToastFn,
  watched: WatchedFolderOperations | undefined,
) {
  const { setSnapshot, setScanning, setSel, setRenamingId, setSmartDraft } = state;
  const { setStoredSection, setInspectorOpen } = prefs;

  const goToSection = useCallback(
    (next: Section) => {
      setStoredSection(next);
      setSel(noSelection);
      live.current.contentEl?.scrollTo({ top: 0 });
    },
    [setStoredSection],
  );

  const rescanFonts = useCallback(async () => {
    setScanning(true);
    try {
      const next = await rescanLibrary();
      // A rescan mostly finds the faces as they were: those keep their records.
      setSnapshot((held) => withKeptFaces(held, next));
    } catch (failure) {
      toast("Couldn’t scan fonts: " + errorText(failure), "error");
    } finally {
      setScanning(false);
    }
  }, [toast]);

  const setFamiliesActive = useCallback(
    async (families: readonly FamilyGroup[], target?: ActivationTarget) => {
      const plan = planActivation(families, target, live.current.confirmBulkDeactivate !== false);
      if (plan.kind === "protected-only") {
        toast(`${protectedFamilyNote}.`, "info");
        return;
      }
      if (
        plan.confirmCount !== undefined &&
        !(await askConfirmation(bulkDeactivateQuestion(plan.confirmCount), "Deactivate Fonts", "Deactivate"))
      )
        return;
      try {
        const report = await setFontsActive(plan.fontIds, plan.active);
        setSnapshot((s) => mergeActivationReport(s, report));
        const failure = activationFailureText(report.failures);
        if (failure) toast(failure, "error");
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const newCollection = useCallback(
    async (ids: string[] = []) => {
      try {
        const created = await createCollection(newCollectionName, ids);
        setSnapshot((s) => withCollectionAdded(s, created));
        setStoredSection({ kind: "collection", id: created.id });
        setRenamingId(created.id);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast, setStoredSection],
  );

  const finishRename = useCallback(
    async (id: string, text: string | null) => {
      setRenamingId(null);
      if (!renameIsNeeded(live.current.snapshot.collections, id, text)) return;
      try {
        const collections = await renameCollection(id, text);
        setSnapshot((s) => withCollections(s, collections));
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const addToCollection = useCallback(
    async (id: string, ids: string[]) => {
      const name = collectionName(live.current.snapshot.collections, id);
      try {
        const collections = await addFontsToCollection(id, ids);
        setSnapshot((s) => withCollections(s, collections));
        toast(`Added to “${name}”`, "success");
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const removeFromCollection = useCallback(
    async (collection: Collection, families: readonly FamilyGroup[]) => {
      try {
        const collections = await removeFontsFromCollection(collection.id, faceIds(families));
        setSnapshot((s) => withCollections(s, collections));
        setSel((s) => ({ ...s, selection: new Set() }));
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const confirmDeleteCollection = useCallback(
    async (collection: Collection) => {
      if (!(await ask(deleteCollectionQuestion(collection)))) return;
      try {
        const collections = await deleteCollection(collection.id);
        setSnapshot((s) => withCollections(s, collections));
        const shown = live.current.section;
        if (shown.kind === "collection" && shown.id === collection.id) goToSection(allSection);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast, goToSection],
  );

  const newSmartCollection = useCallback(() => {
    setSmartDraft(newSmartDraft());
  }, []);

  const saveSmartCollection = useCallback(
    async (name: string, matchAll: boolean, rules: SmartRule[]) => {
      const draft = live.current.smartDraft;
      try {
        if (draft && "id" in draft) {
          const all = await updateSmartCollection({ id: draft.id, name, match_all: matchAll, rules });
          setSnapshot((s) => withSmartCollections(s, all));
        } else {
          const created = await createSmartCollection(name, matchAll, rules);
          setSnapshot((s) => withSmartCollectionAdded(s, created));
          setStoredSection({ kind: "smart-custom", id: created.id });
          setSel((s) => ({ ...s, selection: new Set() }));
        }
        setSmartDraft(null);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast, setStoredSection],
  );

  const confirmDeleteSmartCollection = useCallback(
    async (smart: SmartCollection) => {
      if (!(await ask(deleteSmartCollectionQuestion(smart)))) return;
      try {
        const all = await deleteSmartCollection(smart.id);
        setSnapshot((s) => withSmartCollections(s, all));
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [toast],
  );

  const watchFolder = useCallback(async () => {
    if (!watched) return;
    let path: string | null;
    try {
      path = await pickFolder("Watch a Font Folder");
    } catch (failure) {
      toast(errorText(failure), "error");
      return;
    }
    if (!path) return;
    // A folder that is watched already: nothing to record and no second row.
    if (isWatchedFolder(live.current.snapshot.watched_folders, path)) {
      toast(alreadyWatchedText(folderName(path)), "info");
      return;
    }
    setScanning(true);
    try {
      setSnapshot(await watched.add(path));
      goToSection({ kind: "folder", path });
      toast(`Watching “${folderName(path)}”. New fonts start inactive until you activate them.`, "info");
    } catch (failure) {
      toast(errorText(failure), "error");
    } finally {
      setScanning(false);
    }
  }, [watched, toast, goToSection]);

  const stopWatching = useCallback(
    async (path: string) => {
      if (!watched) return;
      try {
        setSnapshot(await watched.remove(path));
        const shown = live.current.section;
        if (shown.kind === "folder" && shown.path === path) goToSection(allSection);
      } catch (failure) {
        toast(errorText(failure), "error");
      }
    },
    [watched, toast, goToSection],
  );

  const showInspector = useCallback(() => setInspectorOpen(true), [setInspectorOpen]);

  return {
    goToSection,
    rescanFonts,
    setFamiliesActive,
    newCollection,
    finishRename,
    addToCollection,
    removeFromCollection,
    confirmDeleteCollection,
    newSmartCollection,
    saveSmartCollection,
    confirmDeleteSmartCollection,
    watchFolder,
    stopWatching,
    showInspector,
  };
}

export type LibraryOperations = ReturnType<typeof useLibraryOperations>;
