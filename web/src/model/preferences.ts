// Preferences: one local-storage entry per key ("lumvex:" + key, holding the
// value's JSON text), shared by both windows, which keep each other current
// with the event "lumvex://pref". DOM-free: storage and the event bus are
// handed in, so two windows can be simulated in one test.

export interface PreferenceDefinition<T> {
  key: string;
  initial: T;
}

/** Who sent a "lumvex://pref": a window, one binding in it, and that binding's write count. */
export interface PreferenceSender {
  window: string;
  binding: number;
  seq: number;
}

export interface PreferenceEvent {
  key: string;
  json: string;
  source?: PreferenceSender;
}

/** The part of the web view's storage the preferences use. */
export interface PreferenceStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Sends "lumvex://pref" to every window (the sender's own included) and listens to it. */
export interface PreferenceBus {
  emit(event: PreferenceEvent): void | Promise<void>;
  listen(handler: (event: PreferenceEvent) => void): (() => void) | Promise<() => void>;
}

export const storagePrefix = "lumvex:";

/** The preferences that both windows use. */
export const sharedPreferences = {
  appearance: { key: "appearance", initial: "system" } as PreferenceDefinition<string>,
  previewText: {
    key: "previewText",
    initial: "The quick brown fox jumps over the lazy dog",
  } as PreferenceDefinition<string>,
  rescanOnLaunch: { key: "rescanOnLaunch", initial: true } as PreferenceDefinition<boolean>,
  showSystemFonts: { key: "showSystemFonts", initial: true } as PreferenceDefinition<boolean>,
  confirmBulkDeactivate: { key: "confirmBulkDeactivate", initial: true } as PreferenceDefinition<boolean>,
  googleInstallFormat: { key: "googleInstallFormat", initial: "variable" } as PreferenceDefinition<string>,
} as const;

function toJson(value: unknown): string {
  // undefined (and functions) have no JSON text; they are stored as null.
  return JSON.stringify(value) ?? "null";
}

/**
 * One window's access to the stored preferences. `windowTag` names this page
 * (its window label and a per-page token) in the sender tag of every event it
 * sends. A bus of null means no events (outside the desktop shell).
 */
export class PreferenceStore {
  private bindingCount = 0;

  constructor(
    private readonly storage: PreferenceStorage | null,
    readonly bus: PreferenceBus | null,
    readonly windowTag: string,
  ) {}

  /** The stored value and its text, or the default (text null) when absent, unreadable or not JSON. */
  read<T>(definition: PreferenceDefinition<T>): { value: T; json: string | null } {
    let text: string | null = null;
    try {
      text = this.storage?.getItem(storagePrefix + definition.key) ?? null;
    } catch {
      text = null;
    }
    if (text === null) return { value: definition.initial, json: null };
    try {
      return { value: JSON.parse(text) as T, json: text };
    } catch {
      return { value: definition.initial, json: null };
    }
  }

  /** Stores the text (a failed write is ignored), then sends it to every window. */
  write(key: string, json: string, source: PreferenceSender): void {
    try {
      this.storage?.setItem(storagePrefix + key, json);
    } catch {
      // Full or unavailable storage: the value still changes and is still sent.
    }
    if (!this.bus) return;
    try {
      Promise.resolve(this.bus.emit({ key, json, source })).catch(() => {});
    } catch {
      // A bus that throws synchronously is treated like one that rejects.
    }
  }

  nextBindingId(): number {
    this.bindingCount += 1;
    return this.bindingCount;
  }
}

export type PreferenceUpdate<T> = T | ((current: T) => T);

/**
 * One window's holder of one preference. It ignores the echo of its own
 * writes by their sender tag, never by comparing texts: with two writes in
 * flight the late echo of the first must not undo the second.
 */
export class PreferenceBinding<T> {
  readonly id: number;
  private value: T;
  private lastJson: string;
  private seq = 0;
  private readonly seenSeq = new Map<string, number>();
  private readonly observers = new Set<() => void>();

  constructor(
    private readonly store: PreferenceStore,
    readonly definition: PreferenceDefinition<T>,
  ) {
    this.id = store.nextBindingId();
    const { value, json } = store.read(definition);
    this.value = value;
    this.lastJson = json ?? toJson(value);
  }

  get key(): string {
    return this.definition.key;
  }

  /** The current value (stable between changes). */
  readonly get = (): T => this.value;

  /** The JSON text this binding last read, wrote or adopted. */
  lastKnownJson(): string {
    return this.lastJson;
  }

  readonly set = (update: PreferenceUpdate<T>): void => {
    const next = typeof update === "function" ? (update as (current: T) => T)(this.value) : update;
    const json = toJson(next);
    if (json !== this.lastJson) {
      this.lastJson = json;
      this.seq += 1;
      this.store.write(this.key, json, { window: this.store.windowTag, binding: this.id, seq: this.seq });
    }
    this.replace(next);
  };

  /** Takes one "lumvex://pref" event. */
  readonly receive = (event: PreferenceEvent): void => {
    if (!event || event.key !== this.key || typeof event.json !== "string") return;
    const source = event.source;
    if (source && typeof source === "object") {
      if (source.window === this.store.windowTag && source.binding === this.id) return;
      const sender = `${String(source.window)}\u0000${String(source.binding)}`;
      const seq = Number(source.seq);
      if (Number.isFinite(seq)) {
        const seen = this.seenSeq.get(sender);
        if (seen !== undefined && seq <= seen) return; // an older write of that sender arriving late
        this.seenSeq.set(sender, seq);
      }
    }
    if (event.json === this.lastJson) return;
    let parsed: T;
    try {
      parsed = JSON.parse(event.json) as T;
    } catch {
      return;
    }
    this.lastJson = event.json;
    this.replace(parsed);
  };

  /** Starts listening to the other bindings' writes; answers the function that stops. */
  start(): () => void {
    const bus = this.store.bus;
    if (!bus) return () => {};
    let stopped = false;
    let stop: (() => void) | undefined;
    Promise.resolve()
      .then(() => bus.listen(this.receive))
      .then(
        (unlisten) => {
          if (stopped) unlisten();
          else stop = unlisten;
        },
        () => {},
      );
    return () => {
      stopped = true;
      stop?.();
      stop = undefined;
    };
  }

  /** Observers are told after every change of the value. */
  readonly subscribe = (observer: () => void): (() => void) => {
    this.observers.add(observer);
    return () => this.observers.delete(observer);
  };

  private replace(next: T): void {
    if (Object.is(next, this.value)) return;
    this.value = next;
    for (const observer of [...this.observers]) observer();
  }
}
