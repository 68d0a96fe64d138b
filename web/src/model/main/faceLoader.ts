// Loads one library face into the document's font set under its private
// alias: by PostScript name from the system when the face is active, else
// from its own bytes through the backend, at most six reads at a time. Each
// face is loaded once, whatever its state later, until it is forgotten.
import type { Font } from "./deps";
import { cssString } from "../cssString";
import { ReadGate } from "./readGate";

export const maxPreviewFileSize = 60 * 1024 * 1024;

/** What the loader needs of the page: the document's font set and the backend. */
export interface FaceLoaderHost {
  inDesktopShell(): boolean;
  readFace(id: string): Promise<Uint8Array>;
  /** Makes, loads and adds a font face named `alias`; rejects when the source does not load. */
  addFace(alias: string, source: string | ArrayBuffer): Promise<void>;
}

export function faceAlias(face: Pick<Font, "id">): string {
  return `lv-${face.id}`;
}

export class FaceLoader {
  // Keyed by id and then activation state; a lookup under the other state
  // takes that entry over, so each face has one load.
  private readonly loads = new Map<string, { active: boolean; result: Promise<string | null> }>();
  readonly gate: ReadGate;

  constructor(
    private readonly host: FaceLoaderHost,
    gateLimit = 6,
  ) {
    this.gate = new ReadGate(gateLimit);
  }

  load(face: Font): Promise<string | null> {
    const entry = this.loads.get(face.id);
    if (entry) return entry.result;
    const result = this.start(face);
    this.loads.set(face.id, { active: face.is_active, result });
    return result;
  }

  /** Whether a load of this face has been started. */
  has(id: string): boolean {
    return this.loads.has(id);
  }

  /** Forgets a face's load, so the next ask loads it anew (its font face has left the document). */
  forget(id: string): void {
    this.loads.delete(id);
  }

  private async start(face: Font): Promise<string | null> {
    const alias = faceAlias(face);
    if (face.is_active && face.postscript_name) {
      try {
        await this.host.addFace(alias, `local(${cssString(face.postscript_name)})`);
        return alias;
      } catch {
        // The system does not offer it under that name: read the bytes.
      }
    }
    if (!this.host.inDesktopShell() || !(face.file_size <= maxPreviewFileSize)) return null;
    try {
      const bytes = await this.gate.run(() => this.host.readFace(face.id));
      const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
      await this.host.addFace(alias, buffer);
      return alias;
    } catch {
      return null;
    }
  }
}
