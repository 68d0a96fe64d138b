// The byte budget of the faces the page keeps in the document's font set.
// A face that no drawn preview uses is idle; while the loaded faces cost
// more than the budget, idle ones are released, the longest idle first, and
// load again when a preview asks for them. Faces in use are never released,
// so what is on screen always draws in its own design, whatever it costs.

export class FaceBudget {
  /** Previews using each face now. */
  private readonly users = new Map<string, number>();
  /** Loaded faces and their cost, ordered by when they were last in use (idle the longest first). */
  private readonly loaded = new Map<string, number>();
  /** The parts of each loaded face counted so far (its whole face, a sample's subset). */
  private readonly parts = new Map<string, Set<string>>();
  private total = 0;

  constructor(readonly limit: number) {}

  /** The bytes of every loaded face. */
  get bytes(): number {
    return this.total;
  }

  /** Whether a face is in the account. */
  has(id: string): boolean {
    return this.loaded.has(id);
  }

  /** A preview draws the face (or will, once it is loaded). */
  use(id: string): void {
    this.users.set(id, (this.users.get(id) ?? 0) + 1);
    this.touch(id);
  }

  /** A preview no longer draws the face; the last one makes it idle from now. */
  unuse(id: string): void {
    const n = (this.users.get(id) ?? 0) - 1;
    if (n > 0) this.users.set(id, n);
    else this.users.delete(id);
    this.touch(id);
  }

  /**
   * A part of the face (its whole face, or the subset for one sample) is in
   * the document's font set, costing `bytes`; each part counts once, and a
   * size that is not a count costs nothing.
   */
  add(id: string, part: string, bytes: number): void {
    let parts = this.parts.get(id);
    if (!parts) this.parts.set(id, (parts = new Set()));
    if (parts.has(part)) return;
    parts.add(part);
    const cost = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
    this.loaded.set(id, (this.loaded.get(id) ?? 0) + cost);
    this.total += cost;
  }

  /**
   * The faces to release now: idle ones, the longest idle first, until the
   * loaded faces fit the budget. They leave the account; the caller removes
   * them from the document and forgets their loads.
   */
  release(): string[] {
    const out: string[] = [];
    for (const [id, cost] of this.loaded) {
      if (this.total <= this.limit) break;
      if (this.users.has(id)) continue;
      this.loaded.delete(id);
      this.parts.delete(id);
      this.total -= cost;
      out.push(id);
    }
    return out;
  }

  private touch(id: string): void {
    const cost = this.loaded.get(id);
    if (cost === undefined) return;
    this.loaded.delete(id);
    this.loaded.set(id, cost);
  }
}
