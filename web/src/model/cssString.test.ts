import { describe, expect, it } from "vitest";
import { cssString } from "./cssString";

describe("cssString", () => {
  it.each([
    ["plain", "Open Sans", '"Open Sans"'],
    ["empty", "", '""'],
    ["double quote", 'A"B', '"A\\"B"'],
    ["single quote kept", "A'B", '"A\'B"'],
    ["backslash", "A\\B", '"A\\\\B"'],
    ["line feed", "A\nB", '"A\\a B"'],
    ["carriage return", "A\rB", '"A\\d B"'],
    ["tab", "A\tB", '"A\\9 B"'],
    ["delete", "A\u007fB", '"A\\7f B"'],
    ["NUL", "A\u0000B", '"A\\fffd B"'],
    ["lone surrogate", "A\ud800B", '"A\ufffdB"'],
    ["non-Latin kept", "Ξ 天", '"Ξ 天"'],
    ["line end before a hex digit stays apart from it", "\nA", '"\\a A"'],
    ["attempted break-out", '"; } body { color: red } x { a: "', '"\\"; } body { color: red } x { a: \\""'],
  ])("%s", (_name, input, expected) => {
    expect(cssString(input)).toBe(expected);
  });
});
