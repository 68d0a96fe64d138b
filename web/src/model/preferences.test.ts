import { describe, expect, it, vi } from "vitest";
import {
  PreferenceBinding,
  PreferenceStore,
  sharedPreferences,
  type PreferenceBus,
  type PreferenceDefinition,
  type PreferenceEvent,
  type PreferenceStorage,
} from "./preferences";

/** One web view's storage, shared by both windows. */
class MemoryStorage implements PreferenceStorage {
  readonly entries = new Map<string, string>();
  failWrites = false;
  failReads = false;
  getItem(key: string) {
    if (this.failReads) throw new Error("SecurityError");
    return this.entries.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new Error("QuotaExceededError");
    this.entries.set(key, value);
  }
}

/** The shell's event delivery: every event goes to every window, in an order the test decides. */
class EventBus {
  private readonly windows = new Set<(event: PreferenceEvent) => void>();
  readonly queue: PreferenceEvent[] = [];
  readonly sent: PreferenceEvent[] = [];
  /** One window's view of the bus. */
  port(): PreferenceBus {
    return {
      emit: (event) => {
        this.sent.push(event);
        this.queue.push(event);
      },
      listen: (handler) => {
        this.windows.add(handler);
        return () => this.windows.delete(handler);
      },
    };
  }
  /** Delivers queued events (all, or those at the given queue positions, in that order) to every window. */
  deliver(order?: number[]) {
    const positions = order ?? this.queue.map((_, i) => i);
    const events = positions.map((i) => this.queue[i]!);
    for (const i of [...positions].sort((x, y) => y - x)) this.queue.splice(i, 1);
    for (const event of events) for (const handler of [...this.windows]) handler(event);
  }
  get listeners() {
    return this.windows.size;
  }
}

const size: PreferenceDefinition<number> = { key: "size", initial: 25 };
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function twoWindows() {
  const storage = new MemoryStorage();
  const bus = new EventBus();
  const main = new PreferenceStore(storage, bus.port(), "main#1");
  const settings = new PreferenceStore(storage, bus.port(), "settings#1");
  return { storage, bus, main, settings };
}

async function started<T>(store: PreferenceStore, definition: PreferenceDefinition<T>) {
  const binding = new PreferenceBinding(store, definition);
  const stop = binding.start();
  await settle();
  return Object.assign(binding, { stop });
}

describe("reading", () => {
  it("gives defaults from empty storage and writes none", async () => {
    const { storage, main } = twoWindows();
    const bindings = await Promise.all(Object.values(sharedPreferences).map((d) => started(main, d as PreferenceDefinition<unknown>)));
    expect(bindings.map((b) => b.get())).toEqual(Object.values(sharedPreferences).map((d) => d.initial));
    expect(storage.entries.size).toBe(0);
  });

  it.each([
    ["text that is not JSON", "{oops", 25],
    ["an empty entry", "", 25],
    ["a stored number", "60", 60],
    ["an unexpected type, passed on unchecked", '"big"', "big"],
  ])("reads %s as %j", (_name, stored, value) => {
    const { storage, main } = twoWindows();
    storage.entries.set("lumvex:size", stored);
    expect(new PreferenceBinding(main, size).get()).toBe(value);
  });

  it("gives the default when storage cannot be read, and for a missing storage", () => {
    const { storage, main } = twoWindows();
    storage.entries.set("lumvex:size", "60");
    storage.failReads = true;
    expect(new PreferenceBinding(main, size).get()).toBe(25);
    expect(new PreferenceBinding(new PreferenceStore(null, null, "main#2"), size).get()).toBe(25);
  });
});

describe("writing", () => {
  it("stores the JSON text under lumvex:<key> and sends key, json and its sender tag", async () => {
    const { storage, bus, main } = twoWindows();
    const binding = await started(main, size);
    binding.set(40);
    binding.set((current) => current + 1);
    expect(binding.get()).toBe(41);
    expect(storage.entries.get("lumvex:size")).toBe("41");
    expect(bus.sent).toEqual([
      { key: "size", json: "40", source: { window: "main#1", binding: binding.id, seq: 1 } },
      { key: "size", json: "41", source: { window: "main#1", binding: binding.id, seq: 2 } },
    ]);
  });

  it("stores and sends nothing when the value's text is unchanged", async () => {
    const { storage, bus, main } = twoWindows();
    const binding = await started(main, size);
    binding.set(25);
    expect(storage.entries.size).toBe(0);
    binding.set(30);
    binding.set(30);
    const section: PreferenceDefinition<object> = { key: "section", initial: { kind: "all" } };
    const sectionBinding = await started(main, section);
    sectionBinding.set({ kind: "all" });
    expect(bus.sent.map((e) => e.json)).toEqual(["30"]);
    expect([...storage.entries.keys()]).toEqual(["lumvex:size"]);
  });

  it("still changes and sends the value when storage refuses the write", async () => {
    const { storage, bus, main, settings } = twoWindows();
    const writer = await started(main, size);
    const reader = await started(settings, size);
    storage.failWrites = true;
    writer.set(70);
    bus.deliver();
    expect(writer.get()).toBe(70);
    expect(reader.get()).toBe(70);
    expect(storage.entries.size).toBe(0);
  });

  it("survives a bus that fails to send", async () => {
    const storage = new MemoryStorage();
    const failing: PreferenceBus = { emit: () => Promise.reject(new Error("no shell")), listen: () => () => {} };
    const binding = await started(new PreferenceStore(storage, failing, "main#1"), size);
    binding.set(10);
    await settle();
    expect(binding.get()).toBe(10);
    expect(storage.entries.get("lumvex:size")).toBe("10");
  });
});

describe("two windows", () => {
  it("adopt each other's writes without storing or sending them again", async () => {
    const { storage, bus, main, settings } = twoWindows();
    const appearance = await started(settings, sharedPreferences.appearance);
    const mainAppearance = await started(main, sharedPreferences.appearance);
    const seen = vi.fn();
    mainAppearance.subscribe(seen);
    appearance.set("dark");
    const storeWrites = vi.spyOn(storage, "setItem");
    bus.deliver();
    expect(mainAppearance.get()).toBe("dark");
    expect(mainAppearance.lastKnownJson()).toBe('"dark"');
    expect(seen).toHaveBeenCalledTimes(1);
    expect(storeWrites).not.toHaveBeenCalled();
    expect(bus.sent).toHaveLength(1);
    expect(bus.queue).toHaveLength(0);
  });

  it("a binding keeps its latest value when the echo of its earlier write arrives late", async () => {
    // Fast typing: "a" then "ab" are both in flight when the first echo comes back.
    const { bus, main, settings } = twoWindows();
    const field = await started(main, sharedPreferences.previewText);
    const other = await started(settings, sharedPreferences.previewText);
    field.set("a");
    field.set("ab");
    bus.deliver([0]);
    expect(field.get()).toBe("ab");
    bus.deliver([0]);
    expect(field.get()).toBe("ab");
    expect(other.get()).toBe("ab");
  });

  it("a slider's writes delivered out of order to the other window end at the last one", async () => {
    const { bus, main, settings } = twoWindows();
    const slider = await started(main, size);
    const mirror = await started(settings, size);
    for (const value of [26, 27, 28]) slider.set(value);
    bus.deliver([2, 0, 1]);
    expect(slider.get()).toBe(28);
    expect(mirror.get()).toBe(28);
  });

  it("a second binding of the key in the sender's own window follows it", async () => {
    const { bus, main } = twoWindows();
    const toolbar = await started(main, size);
    const view = await started(main, size);
    toolbar.set(80);
    bus.deliver();
    expect(view.get()).toBe(80);
    expect(toolbar.get()).toBe(80);
  });

  it("the same binding instance number in another window is not mistaken for this one", async () => {
    const { bus, main, settings } = twoWindows();
    const a = await started(main, size);
    const b = await started(settings, size);
    expect(a.id).toBe(b.id);
    b.set(55);
    bus.deliver();
    expect(a.get()).toBe(55);
  });

  it("ignores other keys, texts that are not JSON, and its own current text", async () => {
    const { main } = twoWindows();
    const binding = await started(main, size);
    const seen = vi.fn();
    binding.subscribe(seen);
    const from = (seq: number) => ({ window: "settings#1", binding: 1, seq });
    binding.receive({ key: "viewMode", json: "99", source: from(1) });
    binding.receive({ key: "size", json: "{not json", source: from(2) });
    binding.receive({ key: "size", json: "25", source: from(3) });
    expect(binding.get()).toBe(25);
    expect(seen).not.toHaveBeenCalled();
    binding.receive({ key: "size", json: "50", source: from(4) });
    expect(binding.get()).toBe(50);
  });

  it("adopts an untagged event whose text differs", async () => {
    const { main } = twoWindows();
    const binding = await started(main, size);
    binding.receive({ key: "size", json: "33" });
    expect(binding.get()).toBe(33);
  });

  it("a binding set up later reads what was stored", async () => {
    const { main, settings } = twoWindows();
    (await started(settings, sharedPreferences.googleInstallFormat)).set("static");
    expect(new PreferenceBinding(main, sharedPreferences.googleInstallFormat).get()).toBe("static");
  });

  it("stops listening when stopped, also when stopped before listening began", async () => {
    const { bus, main, settings } = twoWindows();
    const writer = await started(settings, size);
    const reader = await started(main, size);
    expect(bus.listeners).toBe(2);
    reader.stop();
    writer.set(90);
    bus.deliver();
    expect(reader.get()).toBe(25);
    const early = new PreferenceBinding(main, size);
    early.start()();
    await settle();
    expect(bus.listeners).toBe(1);
  });
});

describe("outside the desktop shell (no bus)", () => {
  it("stores and reads back, but two bindings in one window do not follow each other", async () => {
    const storage = new MemoryStorage();
    const page = new PreferenceStore(storage, null, "main#1");
    const a = await started(page, size);
    const b = await started(page, size);
    a.set(12);
    await settle();
    expect(b.get()).toBe(25);
    expect(storage.entries.get("lumvex:size")).toBe("12");
    expect(new PreferenceBinding(new PreferenceStore(storage, null, "main#2"), size).get()).toBe(12);
  });
});
