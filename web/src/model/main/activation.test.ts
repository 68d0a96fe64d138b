import { describe, expect, it } from "vitest";
import { groupFamilies } from "./deps";
import { activationFailureText, mergeActivationReport, planActivation } from "./activation";
import { face, snapshotOf } from "./testing/faces";

const families = (n: number, over = {}) =>
  groupFamilies(Array.from({ length: n }, (_, i) => face({ family: `F${String(i).padStart(3, "0")}`, ...over })));

describe("planning a switch", () => {
  it.each([
    [20, true, undefined],
    [21, true, 21],
    [21, false, undefined],
  ])("deactivating %d families with confirmation %s asks %s", (n, confirm, asked) => {
    const plan = planActivation(families(n), "deactivate", confirm);
    expect(plan).toMatchObject({ kind: "request", active: false });
    expect(plan.kind === "request" && plan.confirmCount).toBe(asked ?? undefined);
  });

  it("activating 500 families asks nothing", () => {
    const plan = planActivation(families(500, { is_active: false }), "activate", true);
    expect(plan).toMatchObject({ kind: "request", active: true });
    expect(plan.kind === "request" && plan.confirmCount).toBeUndefined();
  });

  it("with no target switches a partial family on and an active one off", () => {
    const partial = groupFamilies([face({ family: "P" }), face({ family: "P", style: "Bold", is_active: false })]);
    expect(planActivation(partial, undefined, true)).toMatchObject({ active: true, fontIds: partial[0]!.fonts.map((f) => f.id) });
    const active = families(2);
    expect(planActivation(active, undefined, true)).toMatchObject({ active: false });
  });

  it("leaves protected families out, and stops when only they remain", () => {
    const sys = face({ family: "Sys", is_system_protected: true, source: "system" });
    const ok = face({ family: "Ok" });
    expect(planActivation(groupFamilies([sys, ok]), "deactivate", true)).toEqual({ kind: "request", active: false, fontIds: [ok.id] });
    expect(planActivation(groupFamilies([sys]), "activate", true)).toEqual({ kind: "protected-only" });
    expect(planActivation([], undefined, true)).toEqual({ kind: "protected-only" });
  });

  it("switching off a family that mixes protected and other faces sends only the unprotected faces", () => {
    const prot = face({ family: "Mix", is_system_protected: true });
    const free = face({ family: "Mix", style: "Bold", weight: 700 });
    const mixed = groupFamilies([prot, free]);
    expect(mixed[0]!.isProtected).toBe(false);
    expect(planActivation(mixed, "deactivate", true)).toEqual({ kind: "request", active: false, fontIds: [free.id] });
    // Switching on sends every face: the protected ones are active already and the backend refuses none.
    expect(planActivation(mixed, "activate", true)).toMatchObject({ fontIds: [prot.id, free.id] });
  });

  it("collects ids in family order, then face order", () => {
    const a1 = face({ family: "A" });
    const b1 = face({ family: "B" });
    const a2 = face({ family: "A", style: "Bold" });
    const plan = planActivation(groupFamilies([a1, b1, a2]), "activate", true);
    expect(plan.kind === "request" && plan.fontIds).toEqual([a1.id, a2.id, b1.id]);
  });
});

describe("merging a report", () => {
  it("replaces faces by id, adds none and takes the summary", () => {
    const a = face({ family: "A" });
    const b = face({ family: "B" });
    const snapshot = snapshotOf([a, b]);
    const offA = { ...a, is_active: false };
    const stranger = face({ family: "Stranger" });
    const summary = { ...snapshot.summary, inactive_fonts: 1, active_fonts: 1 };
    const merged = mergeActivationReport(snapshot, { fonts: [offA, stranger], summary, failures: [] });
    expect(merged.fonts).toEqual([offA, b]);
    expect(merged.summary).toBe(summary);
    expect(merged.collections).toBe(snapshot.collections);
    expect(snapshot.fonts[0]!.is_active).toBe(true);
  });
});

describe("failure texts", () => {
  it.each<[string[], string | undefined]>([
    [[], undefined],
    [["a"], "Some fonts couldn’t be changed: a"],
    [["a", "b", "c"], "Some fonts couldn’t be changed: a; b; c"],
    [["a", "b", "c", "d", "e"], "Some fonts couldn’t be changed: a; b; c and 2 more"],
  ])("%o gives %s", (failures, text) => expect(activationFailureText(failures)).toBe(text));
});
