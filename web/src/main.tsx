import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { MainWindow } from "./main/MainWindow";
import type { MainWindowPanes } from "./components/mountPoints";
import { CatalogBrowser } from "./catalog/CatalogBrowser";
import { CatalogInspector } from "./catalog/CatalogInspector";
import { SmartCollectionSheet } from "./sheet/SmartCollectionSheet";
import { SettingsWindow } from "./settings/SettingsWindow";
import { chooseWindow } from "./model/windowChoice";
import { EditionContext } from "./main/edition";
import { vaqExtension } from "./edition/vaqExtension";

// The same page serves both windows; its address chooses which, once, at load.
// Both are given this edition's record; the main window is given the panes
// it hosts.
const panes: MainWindowPanes = { CatalogBrowser, CatalogInspector, SmartCollectionSheet };
const kind = chooseWindow(window.location.search);
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <EditionContext.Provider value={vaqExtension}>{kind === "settings" ? <SettingsWindow /> : <MainWindow panes={panes} />}</EditionContext.Provider>
    </StrictMode>,
  );
}
