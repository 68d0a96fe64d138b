// Keeps answers from being applied after their request went out of date.
// Each request is tagged with the key of what it asked for (the rule, or the
// family and options); an answer is taken only when it belongs to the latest
// request and that request's key is still what the view shows.

export interface RequestTicket {
  readonly seq: number;
  readonly key: string;
}

export class AnswerGuard {
  private latest = 0;

  /** Starts a request for `key`; answers its ticket. */
  begin(key: string): RequestTicket {
    this.latest += 1;
    return { seq: this.latest, key };
  }

  /** Makes every ticket handed out so far out of date. */
  invalidate(): void {
    this.latest += 1;
  }

  /** Whether the answer of `ticket` may be applied while the view asks for `currentKey`. */
  accepts(ticket: RequestTicket, currentKey: string | null): boolean {
    return ticket.seq === this.latest && ticket.key === currentKey;
  }
}

/** A stable key for a JSON value of plain records (key order as written). */
export function requestKey(value: unknown): string {
  return JSON.stringify(value) ?? "null";
}
