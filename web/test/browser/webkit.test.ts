// The page in plain WebKitGTK as the benchmark drives it (MiniBrowser through
// WebKitWebDriver, the shell object and storage given as the server's
// prelude): the library is loaded as window "main", the seeded preferences
// are read, and the search narrows the list.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startScriptedRig, type ScriptedRig } from "../rig/rig";
import { shellPrelude, WebKitDriver, webkitUnavailable, type WebKitSession } from "../rig/webkit";
import { skipWhenMissing } from "../rig/provided";
import { generateSnapshot } from "../../bench/generate";
import { scriptedLibrary } from "./scriptedLibrary";

const missing = skipWhenMissing("the WebKitGTK page test", webkitUnavailable());
let rig: ScriptedRig;
let driver: WebKitDriver;
let session: WebKitSession;

beforeAll(async () => {
  if (missing) return;
  rig = await startScriptedRig(scriptedLibrary(generateSnapshot(30)).script);
  driver = await WebKitDriver.start();
  session = await driver.session();
});
afterAll(async () => {
  await session?.close();
  await driver?.close();
  await rig?.close();
});

it.skipIf(missing)("lists the scripted library in the seeded view and narrows it by search", async () => {
  // A stored text that holds "</script" must reach the page whole: the prelude sits in a script element.
  const odd = '"</script><b>not markup</b>"';
  rig.server.prelude = shellPrelude(rig, "main", {
    "lumvex:rescanOnLaunch": "false",
    "lumvex:viewMode": '"list"',
    "lumvex:previewText": odd,
  });
  await session.goto(`${rig.url}/`);
  const listed = () =>
    session.evaluate(async () => {
      const deadline = performance.now() + 15_000;
      for (;;) {
        const rows = [...document.querySelectorAll<HTMLElement>(".mw-row[data-family-key]")].map((el) => el.dataset.familyKey);
        if (rows.length > 0 || performance.now() > deadline) return rows;
        await new Promise((r) => setTimeout(r, 50));
      }
    }, null);
  const all = await listed();
  expect(all).toHaveLength(30);
  expect(all.slice(0, 3)).toEqual(["aster sans", "aster serif", "basalt sans"]);
  expect(await session.evaluate(() => localStorage.getItem("lumvex:previewText"), null)).toBe(odd);
  expect(await session.evaluate(() => document.querySelectorAll("b").length, null)).toBe(0);
  expect(rig.server.callsOf("load_library").map((call) => call.window)).toEqual(["main"]);

  await session.evaluate((text) => {
    const input = document.querySelector<HTMLInputElement>('input[aria-label="Search fonts"]')!;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, data: text.slice(-1) }));
  }, "dune");
  await expect.poll(listed).toEqual(["dune sans", "dune serif"]);
});
