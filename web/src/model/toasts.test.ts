import { describe, expect, it } from "vitest";
import { dismissToast, pushToast, toastLifetime, type Toast } from "./toasts";

const t = (id: number, kind = "info"): Toast => ({ id, message: `m${id}`, kind });

describe("toast list", () => {
  it("keeps only the newest three, oldest first", () => {
    let list: Toast[] = [];
    for (const id of [1, 2, 3, 4]) list = pushToast(list, t(id));
    expect(list.map((x) => x.id)).toEqual([2, 3, 4]);
    list = pushToast(list, t(5, "error"));
    expect(list.map((x) => x.id)).toEqual([3, 4, 5]);
  });

  it("shows the same message twice as two toasts", () => {
    const list = pushToast(pushToast([], { id: 1, message: "Saved", kind: "info" }), { id: 2, message: "Saved", kind: "info" });
    expect(list.map((x) => x.message)).toEqual(["Saved", "Saved"]);
  });

  it("dismisses by id only; an unknown id changes nothing", () => {
    const list = [t(1), t(2), t(3)];
    expect(dismissToast(list, 2).map((x) => x.id)).toEqual([1, 3]);
    expect(dismissToast(list, 9)).toBe(list);
    expect(dismissToast(dismissToast(list, 2), 2).map((x) => x.id)).toEqual([1, 3]);
  });

  it.each([
    ["error", 7000],
    ["info", 3200],
    ["success", 3200],
    ["warning", 3200],
    ["", 3200],
  ])("a toast of kind %j lives %i ms", (kind, ms) => {
    expect(toastLifetime(kind)).toBe(ms);
  });
});
