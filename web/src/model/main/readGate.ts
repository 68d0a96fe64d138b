// At most `limit` face reads in flight, passed on first come first served.
// Only the command call passes the gate; decoding the bytes happens after.

export class ReadGate {
  private running = 0;
  private readonly waiting: Array<() => void> = [];

  constructor(readonly limit = 6) {}

  get inFlight(): number {
    return this.running;
  }

  get queued(): number {
    return this.waiting.length;
  }

  /** Runs `read` once a place is free; the place is given back when it settles. */
  run<T>(read: () => Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      const start = () => {
        this.running++;
        let result: Promise<T>;
        try {
          result = read();
        } catch (err) {
          result = Promise.reject(err);
        }
        result.then(resolve, reject).finally(() => this.release());
      };
      if (this.running < this.limit) start();
      else this.waiting.push(start);
    });
  }

  private release(): void {
    this.running--;
    const next = this.waiting.shift();
    if (next) next();
  }
}
