import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { MainWindow } from "./main/MainWindow";
import { SettingsWindow } from "./settings/SettingsWindow";
import { chooseWindow } from "./model/windowChoice";

// The same page serves both windows; its address chooses which, once, at load.
const kind = chooseWindow(window.location.search);
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(<StrictMode>{kind === "settings" ? <SettingsWindow /> : <MainWindow />}</StrictMode>);
}
