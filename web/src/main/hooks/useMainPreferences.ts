// The preferences the main window reads and writes, bound for its life.
import { sharedPreferences } from "../../model/preferences";
import { mainPreferences } from "../../model/main/preferences";
import { usePreference } from "../../preferences/usePreference";

export function useMainPreferences() {
  const [storedSection, setStoredSection] = usePreference(mainPreferences.section);
  const [viewMode, setViewMode] = usePreference(mainPreferences.viewMode);
  const [size, setSize] = usePreference(mainPreferences.size);
  const [sidebarOpen, setSidebarOpen] = usePreference(mainPreferences.sidebarOpen);
  const [inspectorOpen, setInspectorOpen] = usePreference(mainPreferences.inspectorOpen);
  const [statusFilter, setStatusFilter] = usePreference(mainPreferences.statusFilter);
  const [variableOnly, setVariableOnly] = usePreference(mainPreferences.variableOnly);
  const [monoOnly, setMonoOnly] = usePreference(mainPreferences.monoOnly);
  const [storedGoogleFilters, setGoogleFilters] = usePreference(mainPreferences.googleFilters);
  const [previewText, setPreviewText] = usePreference(sharedPreferences.previewText);
  const [rescanOnLaunch] = usePreference(sharedPreferences.rescanOnLaunch);
  const [showSystemFonts] = usePreference(sharedPreferences.showSystemFonts);
  const [confirmBulkDeactivate] = usePreference(sharedPreferences.confirmBulkDeactivate);
  const [googleInstallFormat] = usePreference(sharedPreferences.googleInstallFormat);
  return {
    storedSection,
    setStoredSection,
    viewMode,
    setViewMode,
    size,
    setSize,
    sidebarOpen,
    setSidebarOpen,
    inspectorOpen,
    setInspectorOpen,
    statusFilter,
    setStatusFilter,
    variableOnly,
    setVariableOnly,
    monoOnly,
    setMonoOnly,
    storedGoogleFilters,
    setGoogleFilters,
    previewText,
    setPreviewText,
    rescanOnLaunch,
    showSystemFonts,
    confirmBulkDeactivate,
    googleInstallFormat,
  };
}

export type MainPreferences = ReturnType<typeof useMainPreferences>;
