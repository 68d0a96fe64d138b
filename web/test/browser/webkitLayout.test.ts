// The main window at 800 × 600 in WebKitGTK, the engine users get: the
// sidebar gives way so the grid keeps several columns, the inspector's
// preview grows to its text, and a licence with a long address wraps in
// whole lines; a protected family's lock says why it has no switch.
import { afterAll, beforeAll, expect, it } from "vitest";
import { skipWhenMissing } from "../rig/provided";
import { startScriptedRig, type ScriptedRig } from "../rig/rig";
import { shellPrelude, WebKitDriver, webkitUnavailable, type WebKitSession } from "../rig/webkit";
import { generateSnapshot } from "../../bench/generate";
import { scriptedLibrary } from "./scriptedLibrary";

const missing = skipWhenMissing("the WebKitGTK layout page test", webkitUnavailable());
let rig: ScriptedRig;
let driver: WebKitDriver;
let session: WebKitSession;

beforeAll(async () => {
  if (missing) return;
  const snapshot = generateSnapshot(30);
  for (const f of snapshot.fonts) {
    if (f.family !== "Basalt Sans") continue;
    f.is_system_protected = true;
    f.license = `See https://licences.example.org/${"segment/".repeat(30)}\n${"Words. ".repeat(60)}`;
  }
  rig = await startScriptedRig(scriptedLibrary(snapshot).script);
  driver = await WebKitDriver.start();
  session = await driver.session();
});
afterAll(async () => {
  await session?.close();
  await driver?.close();
  await rig?.close();
});

it.skipIf(missing)("at 800 × 600 the grid keeps several columns and the inspector shows whole lines", async () => {
  rig.server.prelude = shellPrelude(rig, "main", {
    "lumvex:rescanOnLaunch": "false",
    "lumvex:viewMode": '"grid"',
    "lumvex:sidebarOpen": "true",
    "lumvex:inspectorOpen": "true",
    "lumvex:previewText": JSON.stringify("A long preview text that wraps over several lines in the inspector field"),
  });
  await session.setViewport(800, 600);
  await session.goto(`${rig.url}/`);
  const seen = await session.evaluate(async () => {
    const until = async (test: () => boolean) => {
      for (let i = 0; i < 300 && !test(); i++) await new Promise((r) => setTimeout(r, 50));
    };
    await until(() => !!document.querySelector("[data-family-key='basalt sans']"));
    (document.querySelector("[data-family-key='basalt sans']") as HTMLElement).click();
    await until(() => document.querySelector(".mw-preview[data-state='ready']") !== null && !!document.querySelector(".mw-license"));
    await new Promise((r) => setTimeout(r, 300));
    const preview = document.querySelector<HTMLTextAreaElement>(".mw-preview")!;
    const licence = document.querySelector<HTMLElement>(".mw-license")!;
    return {
      width: innerWidth,
      sidebars: document.querySelectorAll(".mw-sidebar").length,
      columns: Number(document.querySelector("[data-columns]")?.getAttribute("data-columns")),
      previewHidden: preview.scrollHeight - preview.clientHeight,
      licenceOverflow: licence.scrollWidth - licence.clientWidth,
      licenceLines: licence.clientHeight / parseFloat(getComputedStyle(licence).lineHeight),
      lock: document.querySelector("[data-family-key='basalt sans'] .mw-tile-lock")?.getAttribute("title"),
    };
  }, null);
  expect(seen.width).toBe(800);
  expect(seen.sidebars).toBe(0);
  expect(seen.columns).toBeGreaterThan(1);
  expect(seen.previewHidden).toBeLessThanOrEqual(0);
  expect(seen.licenceOverflow).toBeLessThanOrEqual(0);
  expect(Math.abs(seen.licenceLines - Math.round(seen.licenceLines))).toBeLessThan(0.05);
  expect(seen.lock).toBe("One of the desktop’s own fonts: Lumvex never deactivates it");
});
