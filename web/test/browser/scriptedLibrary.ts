// A scripted backend holding a generated library: it answers the library,
// activation, collection and face-bytes commands the way the backend does,
// for the benchmark and for cases the real backend cannot be made to show.
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { ActivationReport, Collection, LibrarySnapshot } from "../../src/model/types";
import type { RecordedCall, ScriptedAnswer } from "../rig/rig";

// Subsets are cut by HarfBuzz's own command-line subsetter (Debian's
// libharfbuzz-bin), the library the backend cuts them with; each file and
// text once per run.
const subsets = new Map<string, Promise<Uint8Array>>();

function subsetOf(path: string, text: string): Promise<Uint8Array> {
  const key = `${path}\n${text}`;
  let made = subsets.get(key);
  if (!made) {
    made = (async () => {
      const dir = await mkdtemp(join(tmpdir(), "lumvex-subset-"));
      try {
        const out = join(dir, "subset.ttf");
        await promisify(execFile)("hb-subset", [path, `--text=${text}`, `--output-file=${out}`]);
        return new Uint8Array(await readFile(out));
      } finally {
        await rm(dir, { recursive: true, force: true });
      }
    })();
    subsets.set(key, made);
  }
  return made;
}

export function scriptedLibrary(initial: LibrarySnapshot): { state: { snapshot: LibrarySnapshot }; script: Record<string, ScriptedAnswer> } {
  const state = { snapshot: structuredClone(initial) };
  const args = (call: RecordedCall) => call.args as Record<string, unknown>;
  const summary = () => {
    const fonts = state.snapshot.fonts;
    const inactive = fonts.filter((f) => !f.is_active).length;
    state.snapshot.summary = {
      ...state.snapshot.summary,
      total_fonts: fonts.length,
      active_fonts: fonts.length - inactive,
      inactive_fonts: inactive,
      estimated_memory_saved_mb: inactive * 0.45,
    };
    return state.snapshot.summary;
  };
  const collections = () => ({ json: state.snapshot.collections });
  let nextId = 1;
  const script: Record<string, ScriptedAnswer> = {
    load_library: () => ({ json: state.snapshot }),
    rescan_library: () => ({ json: state.snapshot }),
    get_google_fonts: () => ({ json: { entries: [], is_stale: false } }),
    set_fonts_active: (call) => {
      const { fontIds, active } = args(call) as { fontIds: string[]; active: boolean };
      const wanted = new Set(fontIds);
      const failures: string[] = [];
      const touched = [];
      for (const f of state.snapshot.fonts) {
        if (!wanted.has(f.id)) continue;
        if (!active && f.is_system_protected) {
          failures.push(`${f.family} is a protected system font`);
          continue;
        }
        f.is_active = active;
        touched.push(f);
      }
      const report: ActivationReport = { fonts: touched, summary: summary(), failures };
      return { json: report };
    },
    read_font_face: async (call) => {
      const face = state.snapshot.fonts.find((f) => f.id === args(call).fontId);
      if (!face) return { failure: `Font ${String(args(call).fontId)} not found` };
      return { bytes: new Uint8Array(await readFile(face.path)) };
    },
    read_font_face_subset: async (call) => {
      const { fontId, text } = args(call) as { fontId: string; text: string };
      const face = state.snapshot.fonts.find((f) => f.id === fontId);
      if (!face) return { failure: `Font ${String(fontId)} not found` };
      try {
        return { bytes: await subsetOf(face.path, text) };
      } catch (error) {
        return { failure: `the face cannot be subset: ${String(error)}` };
      }
    },
    create_collection: (call) => {
      const created: Collection = {
        id: `e0000000-0000-4000-8000-${String(nextId++).padStart(12, "0")}`,
        name: String(args(call).name).trim().slice(0, 120),
        font_ids: (args(call).fontIds as string[]) ?? [],
        is_project: false,
      };
      state.snapshot.collections.push(created);
      return { json: created };
    },
    rename_collection: (call) => {
      const c = state.snapshot.collections.find((x) => x.id === args(call).id);
      if (!c) return { failure: `Not found: Collection ${String(args(call).id)}` };
      const name = String(args(call).name).trim();
      if (!name) return { failure: "Collection name cannot be empty" };
      c.name = name.slice(0, 120);
      return collections();
    },
    delete_collection: (call) => {
      state.snapshot.collections = state.snapshot.collections.filter((x) => x.id !== args(call).id);
      return collections();
    },
    add_fonts_to_collection: (call) => {
      const c = state.snapshot.collections.find((x) => x.id === args(call).id);
      if (!c) return { failure: `Not found: Collection ${String(args(call).id)}` };
      for (const id of args(call).fontIds as string[]) if (!c.font_ids.includes(id)) c.font_ids.push(id);
      return collections();
    },
    remove_fonts_from_collection: (call) => {
      const c = state.snapshot.collections.find((x) => x.id === args(call).id);
      const gone = new Set(args(call).fontIds as string[]);
      if (c) c.font_ids = c.font_ids.filter((id) => !gone.has(id));
      return collections();
    },
  };
  return { state, script };
}
