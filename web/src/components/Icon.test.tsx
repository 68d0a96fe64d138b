import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { GridIcon, icons, LargeLetterIcon, SmallLetterIcon } from "./Icon";

function attributes(markup: string): Record<string, string> {
  const open = /^<svg([^>]*)>/.exec(markup)![1]!;
  return Object.fromEntries([...open.matchAll(/([\w:-]+)="([^"]*)"/g)].map((m) => [m[1]!, m[2]!]));
}

describe("icons", () => {
  it("has the 23 icons", () => {
    expect(Object.keys(icons)).toHaveLength(23);
  });

  it.each(Object.entries(icons))("%s is hidden from assistive technology and drawn in the text colour", (_name, Icon) => {
    const markup = renderToStaticMarkup(<Icon />);
    const svg = attributes(markup);
    expect(svg["aria-hidden"]).toBe("true");
    expect(markup).toMatch(/currentColor/);
    expect(markup).not.toMatch(/#[0-9a-f]{3,8}"/i); // no colour of its own
  });

  it.each([
    [GridIcon, {}, "16", "0 0 16 16"],
    [GridIcon, { size: 22 }, "22", "0 0 16 16"],
    [SmallLetterIcon, {}, "10", "0 0 10 10"],
    [LargeLetterIcon, {}, "14", "0 0 14 14"],
    [LargeLetterIcon, { size: 20 }, "20", "0 0 14 14"],
  ])("%o with %o is %s px over the box %s", (Icon, props, size, viewBox) => {
    const svg = attributes(renderToStaticMarkup(<Icon {...props} />));
    expect([svg.width, svg.height, svg.viewBox]).toEqual([size, size, viewBox]);
  });

  it("line icons stroke 1.35 units wide with round ends and joins, unfilled", () => {
    const svg = attributes(renderToStaticMarkup(<GridIcon />));
    expect(svg).toMatchObject({ fill: "none", stroke: "currentColor", "stroke-width": "1.35", "stroke-linecap": "round", "stroke-linejoin": "round" });
  });

  it.each(Object.entries(icons))("%s passes class and style on to the drawing", (_name, Icon) => {
    const svg = attributes(renderToStaticMarkup(<Icon className="secondary" style={{ color: "red" }} />));
    expect(svg.class).toBe("secondary");
    expect(svg.style).toBe("color:red");
  });
});
