// The page speaks the desktop's language: no macOS words or key signs in any
// text it shows (string literals and JSX text of every module but tests).
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const root = new URL(".", import.meta.url).pathname;

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

// Comments may name macOS (what a Linux choice stands for); shown text may not.
function withoutComments(text: string): string {
  return text.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"'`])\/\/.*$/gm, "$1");
}

const macWords = /\bthis Mac\b|\bmacOS\b|\bFinder\b|\bMac\b|[⌘⌃⌥⇧]/;

describe("desktop words", () => {
  it("no module shows a macOS word or key sign", () => {
    const found: string[] = [];
    const files = sources(root);
    expect(files.map((f) => relative(root, f))).toContain("main/Toolbar.tsx");
    for (const file of files) {
      withoutComments(readFileSync(file, "utf8"))
        .split("\n")
        .forEach((line, i) => {
          if (macWords.test(line)) found.push(`${relative(root, file)}:${i + 1}: ${line.trim()}`);
        });
    }
    expect(found).toEqual([]);
  });

  it("the check itself finds such words", () => {
    expect(macWords.test(withoutComments('title="Hide Sidebar (⌃⌘S)"'))).toBe(true);
    expect(macWords.test(withoutComments("`Remove “${family}” from this Mac?`"))).toBe(true);
    expect(macWords.test(withoutComments("// ⌘ is Ctrl here"))).toBe(false);
  });
});
