import { describe, expect, it } from "vitest";
import { FaceBudget } from "./faceBudget";

type Step = ["use" | "unuse", string] | ["add", string, number, string?] | ["release", string[]];

/** Runs the steps, checking every release against what the step expects. */
function run(limit: number, steps: Step[]): FaceBudget {
  const budget = new FaceBudget(limit);
  for (const step of steps) {
    if (step[0] === "use") budget.use(step[1]);
    else if (step[0] === "unuse") budget.unuse(step[1]);
    else if (step[0] === "add") budget.add(step[1], step[3] ?? "whole", step[2]);
    else expect(budget.release()).toEqual(step[1]);
  }
  return budget;
}

const MB = 1024 * 1024;

describe("FaceBudget", () => {
  it.each<[string, number, Step[], number]>([
    ["within the budget nothing is released, idle or not", 10 * MB, [["use", "a"], ["add", "a", 4 * MB], ["unuse", "a"], ["use", "b"], ["add", "b", 4 * MB], ["release", []]], 8 * MB],
    [
      "over the budget the longest idle face goes first, and only as many as needed",
      10 * MB,
      [
        ["use", "a"], ["add", "a", 4 * MB], ["use", "b"], ["add", "b", 4 * MB], ["use", "c"], ["add", "c", 4 * MB],
        ["unuse", "b"], ["unuse", "a"],
        ["release", ["b"]],
      ],
      8 * MB,
    ],
    [
      "a face in use is never released, even when the faces in use alone pass the budget",
      4 * MB,
      [["use", "a"], ["add", "a", 6 * MB], ["use", "b"], ["add", "b", 6 * MB], ["release", []], ["unuse", "b"], ["release", ["b"]]],
      6 * MB,
    ],
    [
      "a face used again is idle again from its new last use",
      10 * MB,
      [
        ["use", "a"], ["add", "a", 4 * MB], ["unuse", "a"],
        ["use", "b"], ["add", "b", 4 * MB], ["unuse", "b"],
        ["use", "a"], ["unuse", "a"],
        ["use", "c"], ["add", "c", 4 * MB],
        ["release", ["b"]],
      ],
      8 * MB,
    ],
    [
      "two previews of one face: it stays until the last lets go",
      1 * MB,
      [["use", "a"], ["use", "a"], ["add", "a", 2 * MB], ["unuse", "a"], ["release", []], ["unuse", "a"], ["release", ["a"]]],
      0,
    ],
    [
      "a face loaded after its preview left is idle at once",
      1 * MB,
      [["use", "a"], ["unuse", "a"], ["add", "a", 2 * MB], ["release", ["a"]]],
      0,
    ],
    ["a size that is not a count costs nothing", 0, [["add", "a", NaN], ["add", "b", -5], ["release", []]], 0],
    ["a part added twice is counted once", 10 * MB, [["add", "a", 3 * MB], ["add", "a", 3 * MB]], 3 * MB],
    [
      "a face's parts add up, and it is released whole",
      4 * MB,
      [["use", "a"], ["add", "a", 1 * MB, "subset"], ["add", "a", 4 * MB, "whole"], ["release", []], ["unuse", "a"], ["release", ["a"]]],
      0,
    ],
  ])("%s", (_label, limit, steps, bytes) => {
    expect(run(limit, steps).bytes).toBe(bytes);
  });

  it("a released face can be loaded and counted again", () => {
    const budget = run(1 * MB, [["add", "a", 2 * MB], ["release", ["a"]]]);
    expect(budget.has("a")).toBe(false);
    budget.use("a");
    budget.add("a", "whole", 2 * MB);
    expect(budget.has("a")).toBe(true);
    expect(budget.bytes).toBe(2 * MB);
  });
});
