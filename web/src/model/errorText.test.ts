import { describe, expect, it } from "vitest";
import { errorText } from "./errorText";

describe("errorText", () => {
  class CustomError extends Error {}
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each([
    ["a backend failure text, word for word", "Library is unavailable after an internal error", "Library is unavailable after an internal error"],
    ["an empty text", "", ""],
    ["an Error's message", new Error("Network error: timed out"), "Network error: timed out"],
    ["a subclass's message", new CustomError("boom"), "boom"],
    ["a TypeError from fetch", new TypeError("Failed to fetch"), "Failed to fetch"],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["undefined", undefined, "undefined"],
    ["a plain object", { a: 1 }, "[object Object]"],
    ["an object with its own toString", { toString: () => "custom" }, "custom"],
    ["a cyclic object", cyclic, "[object Object]"],
  ])("%s", (_name, failure, expected) => {
    expect(errorText(failure)).toBe(expected);
  });

  it("never throws, even for an object whose conversion throws", () => {
    const hostile = Object.create(null) as object;
    expect(errorText(hostile)).toBe("[object Object]");
    const throwing = { toString: () => { throw new Error("no"); } };
    expect(errorText(throwing)).toBe("[object Object]");
  });
});
