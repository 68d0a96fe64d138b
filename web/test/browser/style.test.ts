// The style sheet in chromium: the colour sets follow the appearance, the
// component classes take their looks from the variables and data
// attributes, and reduced motion stops every animation and transition.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchChromium, openPage, screenshotPath, startScriptedRig, type ScriptedRig } from "../rig/rig";

let rig: ScriptedRig;
let browser: Browser;

beforeAll(async () => {
  const library = {
    json: {
      fonts: [],
      collections: [],
      smart_collections: [],
      watched_folders: [],
      summary: { total_fonts: 3, total_families: 2, active_fonts: 2, inactive_fonts: 1, variable_fonts: 0, estimated_memory_saved_mb: 0.45 },
    },
  };
  // The main window rescans at launch: the rescan answers the same library.
  rig = await startScriptedRig({ load_library: library, rescan_library: library });
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await rig?.close();
});

/** Adds elements with the given classes and attributes and answers their computed properties. */
function computed(page: Page, html: string, selector: string, properties: string[]) {
  return page.evaluate(
    ({ html, selector, properties }) => {
      const holder = document.createElement("div");
      holder.setAttribute("data-probe", "");
      holder.innerHTML = html; // fixed test markup, no outside text
      document.body.append(holder);
      const style = getComputedStyle(holder.querySelector(selector)!);
      const values = Object.fromEntries(properties.map((p) => [p, style.getPropertyValue(p)]));
      holder.remove();
      return values;
    },
    { html, selector, properties },
  );
}

const light = {
  "--text": "#000000e0",
  "--text-secondary": "#00000080",
  "--content-bg": "#fffffff0",
  "--glass": "#ffffffb8",
  "--switch-off": "#00000021",
  "--glass-shadow": "0 1px 3px #0000000f, 0 6px 18px #0000000f",
};
const dark = {
  "--text": "#ffffffe6",
  "--text-secondary": "#ffffff85",
  "--content-bg": "#212123f2",
  "--glass": "#3a3a3e9e",
  "--switch-off": "#ffffff29",
  "--glass-shadow": "0 1px 2px #0000004d, 0 8px 24px #00000040",
};

describe.each([
  ["light", light, "rgba(0, 0, 0, 0.5)", "rgba(255, 255, 255, 0.85)"],
  ["dark", dark, "rgba(255, 255, 255, 0.52)", "rgba(255, 255, 255, 0.043)"],
] as const)("%s appearance", (scheme, variables, secondary, settingsGroup) => {
  let page: Page;
  beforeAll(async () => {
    ({ page } = await openPage(browser, rig, { colorScheme: scheme }));
    await page.getByText("1 inactive · ~0 MB saved").waitFor();
  });
  afterAll(async () => {
    await page.context().close();
  });

  it("takes its colour set", async () => {
    const values = await page.evaluate(
      (names) => Object.fromEntries(names.map((n) => [n, getComputedStyle(document.documentElement).getPropertyValue(n).trim()])),
      Object.keys(variables),
    );
    expect(values).toEqual(variables);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize)).toBe("13px");
    const path = screenshotPath(`main-${scheme}`);
    if (path) await page.screenshot({ path });
  });

  it("keeps the selection colour #0a84ff with white text", async () => {
    const item = await page.locator('.sidebar-item[data-selected="true"]').evaluate((el) => {
      const style = getComputedStyle(el);
      const icon = getComputedStyle(el.querySelector(".sidebar-icon")!);
      return [style.backgroundColor, style.color, icon.color];
    });
    expect(item).toEqual(["rgb(10, 132, 255)", "rgb(255, 255, 255)", "rgb(255, 255, 255)"]);
  });

  it("paints secondary text and the component classes from the set", async () => {
    expect(await page.getByTestId("library-counts").evaluate((el) => getComputedStyle(el).color)).toBe(secondary);
    expect(await computed(page, '<div class="settings-group"></div>', ".settings-group", ["background-color"])).toEqual({
      "background-color": settingsGroup,
    });
    expect(
      await computed(page, '<button class="switch" data-on="mixed"></button>', ".switch", ["width", "height", "border-radius"]),
    ).toEqual({ width: "32px", height: "18px", "border-radius": "999px" });
    const knob = await page.evaluate(() => {
      const b = document.createElement("button");
      b.className = "switch";
      b.dataset.on = "true";
      document.body.append(b);
      const after = getComputedStyle(b, "::after");
      const result = [getComputedStyle(b).backgroundColor, after.transform, after.width];
      b.remove();
      return result;
    });
    expect(knob).toEqual(["rgb(48, 209, 88)", "matrix(1, 0, 0, 1, 14, 0)", "14px"]);
    const selectedTile = await computed(
      page,
      '<div class="tile-wrap" data-selected="true" data-inactive="true"><div class="tile"><div class="tile-sample">Aa</div><div class="tile-name">Name</div></div></div>',
      ".tile-name",
      ["color", "background-color"],
    );
    expect(selectedTile).toEqual({ color: "rgb(255, 255, 255)", "background-color": "rgb(10, 132, 255)" });
    expect(
      await computed(page, '<div class="tile-wrap" data-inactive="true"><div class="tile-sample">Aa</div></div>', ".tile-sample", ["opacity"]),
    ).toEqual({ opacity: "0.32" });
  });

  it("uses the system interface font stack", async () => {
    const family = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    expect(family).toBe('-apple-system, BlinkMacSystemFont, system-ui, "Helvetica Neue", sans-serif');
  });
});

describe("reduced motion", () => {
  const probe = '<div class="toast">t</div><div class="spinner"></div><div class="sheet"></div><button class="glass-button"></button>';
  async function motion(reducedMotion: "reduce" | "no-preference") {
    const { page, context } = await openPage(browser, rig, { reducedMotion });
    const values = await page.evaluate((html) => {
      const holder = document.createElement("div");
      holder.innerHTML = html; // fixed test markup
      document.body.append(holder);
      const read = (selector: string) => {
        const s = getComputedStyle(holder.querySelector(selector)!);
        return { name: s.animationName, duration: s.animationDuration, transition: s.transitionDuration };
      };
      return { toast: read(".toast"), spinner: read(".spinner"), sheet: read(".sheet"), button: read(".glass-button") };
    }, probe);
    await context.close();
    return values;
  }

  it("animates toasts, sheets and spinners normally", async () => {
    const values = await motion("no-preference");
    expect(values.toast).toMatchObject({ name: "toast-in", duration: "0.22s" });
    expect(values.sheet).toMatchObject({ name: "sheet-in", duration: "0.22s" });
    expect(values.spinner).toMatchObject({ name: "spin", duration: "0.8s" });
    expect(values.button.transition).toBe("0.12s, 0.12s, 0.08s");
  });

  it("takes no time for any of them when the system asks for reduced motion", async () => {
    const values = await motion("reduce");
    for (const value of Object.values(values)) {
      expect(value.duration).toBe("0s");
      expect(value.transition.split(", ").every((d) => d === "0s")).toBe(true);
    }
  });
});
