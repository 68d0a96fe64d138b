import { describe, expect, it } from "vitest";
import { face } from "../testing/faces";
import type { Collection, RulePreview } from "../types";
import { AnswerGuard } from "./answerGuard";
import { chosenReportCollection, exportedText, proposedReportFileName, reportFontIds } from "./reports";
import {
  applyOutcome,
  applyQuestion,
  currentRule,
  effectiveCollectionId,
  previewCount,
  previewLine,
  ruleKey,
  shownPreview,
  type KeptPreview,
} from "./smartRulesView";
import { chosenFamily, exportCandidates, exportRequest, exportRequestKey, exportSuggestions, familyFieldText } from "./webExport";

const en = new Intl.NumberFormat("en-US");
const collection = (id: string, name: string, font_ids: string[] = ["f1"]): Collection => ({ id, name, font_ids, is_project: false });

describe("answer guard", () => {
  it("takes only the latest request's answer, and only while its key is current", () => {
    const guard = new AnswerGuard();
    const first = guard.begin("a");
    const second = guard.begin("a");
    expect(guard.accepts(first, "a")).toBe(false);
    expect(guard.accepts(second, "a")).toBe(true);
    expect(guard.accepts(second, "b")).toBe(false);
    expect(guard.accepts(second, null)).toBe(false);
    guard.invalidate();
    expect(guard.accepts(second, "a")).toBe(false);
  });
});

describe("web export", () => {
  const fonts = [
    face({ family: "Sans Mixed", source: "system" }),
    face({ family: "Sans Mixed", style: "Bold", source: "local" }),
    face({ family: "Only System", source: "system" }),
    ...Array.from({ length: 10 }, (_, i) => face({ family: `Open Sans ${String(i).padStart(2, "0")}`, source: "google_fonts" })),
    face({ family: "Lora" }),
  ];
  const candidates = exportCandidates(fonts);

  it("never offers system faces; a mixed family keeps its other faces", () => {
    expect(candidates.map((g) => g.name)).not.toContain("Only System");
    expect(candidates.find((g) => g.name === "Sans Mixed")!.fonts.map((f) => f.style)).toEqual(["Bold"]);
    expect(exportSuggestions(exportCandidates([face({ source: "system" })]), "")).toEqual([]);
  });
  it.each<[string, string[]]>([
    ["sans", ["Open Sans 00", "Open Sans 01", "Open Sans 02", "Open Sans 03", "Open Sans 04", "Open Sans 05", "Open Sans 06", "Open Sans 07"]],
    ["  ", ["Lora", "Open Sans 00", "Open Sans 01", "Open Sans 02", "Open Sans 03", "Open Sans 04", "Open Sans 05", "Open Sans 06"]],
    [" LORA", ["Lora"]],
    ["zzz", []],
  ])("typing %j suggests %o", (query, names) => expect(exportSuggestions(candidates, query).map((g) => g.name)).toEqual(names));

  it("the field shows the chosen family until the user types; a family that left the library is no choice", () => {
    const lora = chosenFamily(candidates, "lora");
    expect(familyFieldText(lora, "")).toBe("Lora");
    expect(familyFieldText(lora, "Loraa")).toBe("Loraa");
    expect(chosenFamily(exportCandidates([]), "lora")).toBeUndefined();
    expect(exportRequest(undefined, "latin_basic", "woff2")).toBeNull();
  });
  it("an answer for other options or another family does not match the current request key", () => {
    const lora = chosenFamily(candidates, "lora");
    const mixed = chosenFamily(candidates, "sans mixed");
    const key = exportRequestKey(exportRequest(lora, "latin_extended", "ttf"));
    expect(key).toBe(exportRequestKey(exportRequest(lora, "latin_extended", "ttf")));
    expect(key).not.toBe(exportRequestKey(exportRequest(lora, "cyrillic", "ttf")));
    expect(key).not.toBe(exportRequestKey(exportRequest(lora, "latin_extended", "otf")));
    expect(key).not.toBe(exportRequestKey(exportRequest(mixed, "latin_extended", "ttf")));
    expect(exportRequest(lora, "latin_basic", "woff2")!.fontIds).toEqual(lora!.fonts.map((f) => f.id));
  });
});

describe("deactivation rules", () => {
  const collections = [collection("c1", "Client A"), collection("c2", "Client B")];

  it.each<[string, Collection[], string]>([
    ["c2", collections, "c2"],
    ["", collections, "c1"],
    ["gone", collections, "c1"],
    ["", [], ""],
    ["gone", [], ""],
  ])("chosen %j among %o is in effect as %j", (chosen, list, effective) => expect(effectiveCollectionId(chosen, list)).toBe(effective));

  it("the current rule", () => {
    expect(currentRule("keep_only_google_fonts", "")).toEqual({ kind: "keep_only_google_fonts" });
    expect(currentRule("keep_only_project", "c1")).toEqual({ kind: "keep_only_project", collection_id: "c1" });
    expect(currentRule("keep_only_project", "")).toBeNull();
  });

  it("a preview is shown, and arms Apply, only for the rule it was made for", () => {
    const rule = currentRule("keep_only_project", "c1");
    const preview: RulePreview = { fonts_to_deactivate: ["a", "b"], estimated_additional_memory_saved_mb: 0.9 };
    const kept: KeptPreview = { key: ruleKey(rule)!, rule: rule!, preview };
    expect(shownPreview(kept, rule)).toBe(kept);
    expect(previewCount(shownPreview(kept, rule))).toBe(2);
    expect(shownPreview(kept, currentRule("keep_only_project", "c2"))).toBeNull();
    expect(shownPreview(kept, currentRule("keep_only_google_fonts", "c1"))).toBeNull();
    expect(previewCount(shownPreview(kept, null))).toBe(0);
  });

  it.each<[RulePreview, string]>([
    [{ fonts_to_deactivate: [], estimated_additional_memory_saved_mb: 0 }, "Nothing to deactivate."],
    [{ fonts_to_deactivate: Array(1234).fill("x"), estimated_additional_memory_saved_mb: 555.3 }, "1,234 fonts would be deactivated · ~555 MB saved"],
    [{ fonts_to_deactivate: ["x", "y", "z", "w", "v"], estimated_additional_memory_saved_mb: 2.5 }, "5 fonts would be deactivated · ~3 MB saved"],
  ])("preview line %#", (preview, line) => expect(previewLine(preview, en)).toBe(line));

  it("confirmation and outcome texts name the previewed count", () => {
    expect(applyQuestion(1234, en)).toBe("Deactivate 1,234 fonts? You can reactivate them at any time.");
    const summary = { total_fonts: 0, total_families: 0, active_fonts: 0, inactive_fonts: 0, variable_fonts: 0, estimated_memory_saved_mb: 0 };
    expect(applyOutcome({ fonts: [], summary, failures: [] }, 1500, en)).toEqual({ text: "Deactivated 1,500 fonts", kind: "success" });
    expect(applyOutcome({ fonts: [], summary, failures: ["A: busy", "B: gone"] }, 3, en)).toEqual({
      text: "Deactivated with 2 problems: A: busy",
      kind: "error",
    });
  });
});

describe("font report", () => {
  const collections = [collection("c1", "Client A", ["f1", "f2"]), collection("c2", "Empty", [])];

  it.each<[string, string]>([
    ["all", "Lumvex fonts.csv"],
    ["c1", "Client A fonts.csv"],
    ["gone", "Lumvex fonts.csv"],
  ])("choice %j proposes %j", (choice, name) => expect(proposedReportFileName(chosenReportCollection(choice, collections))).toBe(name));

  it.each<[string, string]>([
    ["A/B", "A-B fonts.csv"],
    ["Client: 2024", "Client- 2024 fonts.csv"],
    ["../../etc/passwd", "..-..-etc-passwd fonts.csv"],
    ["Tab\there\nnew\u0000\u007f\u0085", "Tab-here-new--- fonts.csv"],
    ["back\\slash", "back\\slash fonts.csv"],
    ["/", "- fonts.csv"],
  ])("a collection named %j proposes %j", (name, file) => expect(proposedReportFileName(collection("x", name))).toBe(file));

  it("sends the members of a collection, none for all fonts, and refuses an empty collection", () => {
    expect(reportFontIds(undefined)).toEqual({ ids: [] });
    expect(reportFontIds(chosenReportCollection("c1", collections))).toEqual({ ids: ["f1", "f2"] });
    expect(reportFontIds(chosenReportCollection("c2", collections))).toEqual({ empty: "“Empty” has no fonts to export." });
    expect(exportedText({ written: 1200, left_out: 0 }, en)).toBe("Exported 1,200 fonts");
    expect(exportedText({ written: 1200, left_out: 1774 }, en)).toBe(
      "Exported 1,200 fonts; left out 1,774 of the desktop’s own fonts",
    );
  });
});
