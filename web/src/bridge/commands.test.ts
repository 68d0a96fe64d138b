import { beforeEach, describe, expect, it, vi } from "vitest";

// A test invoke in place of the transport: it records every call.
const calls: Array<{ key: string; args: unknown }> = [];
let shellPresent = true;
vi.mock("./transport", () => ({
  inDesktopShell: () => shellPresent,
  invoke: vi.fn(async (key: string, args?: unknown) => {
    calls.push({ key, args });
    return { answered: key };
  }),
}));

const bridge = await import("./commands");
const rule = { field: "family", op: "contains", value: "Sans" } as const;
const smart = { id: "s1", name: "Sans", match_all: true, rules: [rule] };

beforeEach(() => {
  calls.length = 0;
  shellPresent = true;
});

describe("command wrappers send exactly their argument keys", () => {
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ["loadLibrary", () => bridge.loadLibrary(), "load_library", undefined],
    ["rescanLibrary", () => bridge.rescanLibrary(), "rescan_library", undefined],
    ["setFontsActive", () => bridge.setFontsActive(["a", "b"], false), "set_fonts_active", { fontIds: ["a", "b"], active: false }],
    ["readFontFace", () => bridge.readFontFace("f1"), "read_font_face", { fontId: "f1" }],
    ["readFontFaceSubset", () => bridge.readFontFaceSubset("f1", "Aa"), "read_font_face_subset", { fontId: "f1", text: "Aa" }],
    ["createCollection without ids", () => bridge.createCollection("Work"), "create_collection", { name: "Work", fontIds: [] }],
    ["createCollection with ids", () => bridge.createCollection("Work", ["a"]), "create_collection", { name: "Work", fontIds: ["a"] }],
    ["renameCollection", () => bridge.renameCollection("c1", "New"), "rename_collection", { id: "c1", name: "New" }],
    ["deleteCollection", () => bridge.deleteCollection("c1"), "delete_collection", { id: "c1" }],
    ["addFontsToCollection", () => bridge.addFontsToCollection("c1", ["a"]), "add_fonts_to_collection", { id: "c1", fontIds: ["a"] }],
    ["removeFontsFromCollection", () => bridge.removeFontsFromCollection("c1", ["a"]), "remove_fonts_from_collection", { id: "c1", fontIds: ["a"] }],
    ["createSmartCollection", () => bridge.createSmartCollection("Sans", false, [rule]), "create_smart_collection", { name: "Sans", matchAll: false, rules: [rule] }],
    ["updateSmartCollection", () => bridge.updateSmartCollection(smart), "update_smart_collection", { collection: smart }],
    ["deleteSmartCollection", () => bridge.deleteSmartCollection("s1"), "delete_smart_collection", { id: "s1" }],
    ["getGoogleFonts with nothing", () => bridge.getGoogleFonts(), "get_google_fonts", { forceRefresh: false, cachedOnly: false }],
    ["getGoogleFonts forced", () => bridge.getGoogleFonts(true), "get_google_fonts", { forceRefresh: true, cachedOnly: false }],
    ["getGoogleFonts cached only", () => bridge.getGoogleFonts(false, true), "get_google_fonts", { forceRefresh: false, cachedOnly: true }],
    ["installGoogleFont default format", () => bridge.installGoogleFont("Inter"), "install_google_font", { family: "Inter", format: "variable" }],
    ["installGoogleFont static", () => bridge.installGoogleFont("Inter", "static"), "install_google_font", { family: "Inter", format: "static" }],
    ["uninstallGoogleFont", () => bridge.uninstallGoogleFont("Inter"), "uninstall_google_font", { family: "Inter" }],
    ["addWatchedFolder", () => bridge.addWatchedFolder("/w"), "vaq_add_watched_folder", { path: "/w" }],
    ["removeWatchedFolder", () => bridge.removeWatchedFolder("/w"), "vaq_remove_watched_folder", { path: "/w" }],
    ["webExport", () => bridge.webExport(["a"], "latin_basic", "woff2"), "vaq_web_export", { fontIds: ["a"], preset: "latin_basic", format: "woff2" }],
    ["previewRule", () => bridge.previewRule({ kind: "keep_only_google_fonts" }), "vaq_preview_rule", { rule: { kind: "keep_only_google_fonts" } }],
    ["applyRule", () => bridge.applyRule({ kind: "unused_for_days", days: 30 }), "vaq_apply_rule", { rule: { kind: "unused_for_days", days: 30 } }],
    ["exportReport", () => bridge.exportReport([], "/tmp/r.csv"), "vaq_export_report", { fontIds: [], path: "/tmp/r.csv" }],
  ])("%s", async (_name, call, key, args) => {
    await expect(call()).resolves.toEqual({ answered: key });
    expect(calls).toEqual([{ key, args }]);
  });
});

describe("outside the desktop shell", () => {
  beforeEach(() => {
    shellPresent = false;
  });

  it("answers the library and catalogue requests with empty values and calls nothing", async () => {
    const empty = {
      fonts: [],
      collections: [],
      smart_collections: [],
      watched_folders: [],
      summary: { total_fonts: 0, total_families: 0, active_fonts: 0, inactive_fonts: 0, variable_fonts: 0, estimated_memory_saved_mb: 0 },
    };
    await expect(bridge.loadLibrary()).resolves.toEqual(empty);
    await expect(bridge.rescanLibrary()).resolves.toEqual(empty);
    await expect(bridge.getGoogleFonts(true, true)).resolves.toEqual({ entries: [], is_stale: false });
    expect(calls).toEqual([]);
  });

  it("hands out a fresh empty snapshot each time", async () => {
    const first = await bridge.loadLibrary();
    first.fonts.push({} as never);
    expect((await bridge.loadLibrary()).fonts).toEqual([]);
  });

  it("still calls every other command", async () => {
    await bridge.setFontsActive(["a"], true);
    expect(calls).toEqual([{ key: "set_fonts_active", args: { fontIds: ["a"], active: true } }]);
  });
});
