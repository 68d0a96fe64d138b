import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { MainWindow } from "./main/MainWindow";
import { SettingsWindow } from "./settings/SettingsWindow";
import { chooseWindow } from "./model/windowChoice";
import { EditionContext } from "./main/edition";
import { vaqExtension } from "./edition/vaqExtension";

// The same page serves both windows; its address chooses which, once, at load.
// Both are given this edition's record.
const kind = chooseWindow(window.location.search);
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <EditionContext.Provider value={vaqExtension}>{kind === "settings" ? <SettingsWindow /> : <MainWindow />}</EditionContext.Provider>
    </StrictMode>,
  );
}
