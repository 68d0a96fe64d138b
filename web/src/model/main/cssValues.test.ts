import { describe, expect, it } from "vitest";
import { isValidAxisTag, plainNumber, variationSettings } from "./cssValues";
import { ReadGate } from "./readGate";
import { dragPayload, readDropPayload } from "./drop";

describe("CSS values from font data", () => {
  it.each<[number, string | undefined]>([
    [100, "100"],
    [0.5, "0.5"],
    [-200, "-200"],
    [-0, "0"],
    [87.5, "87.5"],
    [1e-7, "0.0000001"],
    [-1.5e-7, "-0.00000015"],
    [1.25e-10, "0.000000000125"],
    [1e21, "1000000000000000000000"],
    [1.5e22, "15000000000000000000000"],
    [Number.NaN, undefined],
    [Number.POSITIVE_INFINITY, undefined],
  ])("%s is written %s", (n, text) => {
    expect(plainNumber(n)).toBe(text);
    if (text !== undefined) {
      expect(text).not.toMatch(/e/i);
      expect(Number(text)).toBe(n === 0 ? 0 : n);
    }
  });

  it.each<[unknown, boolean]>([
    ["wght", true],
    ["GRAD", true],
    ["a b ", true],
    ["wgh", false],
    ["wghtt", false],
    ["wg\u0000t", false],
    ["wgé1", false],
    [42, false],
  ])("tag %j is valid: %s", (tag, ok) => expect(isValidAxisTag(tag)).toBe(ok));

  it("writes axis maps in order, escaping tags and leaving out what is not a tag or a number", () => {
    expect(variationSettings(new Map([["wght", 650], ["wdth", 87.5]]))).toBe('"wght" 650, "wdth" 87.5');
    expect(variationSettings(new Map())).toBe("");
    expect(
      variationSettings([
        ['a"b\\', 1],
        ["toolong", 2],
        ["opsz", 1e-7],
        ["slnt", Number.NaN],
      ]),
    ).toBe('"a\\"b\\\\" 1, "opsz" 0.0000001');
  });
});

describe("the read gate", () => {
  function deferred() {
    let resolve!: (v: string) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<string>((res, rej) => {
      resolve = res;
      reject = rej;
    });
    return { promise, resolve, reject };
  }

  it("runs six at once and passes places on in order, after successes and failures", async () => {
    const gate = new ReadGate(6);
    const reads = Array.from({ length: 9 }, () => deferred());
    const started: number[] = [];
    const results = reads.map((d, i) =>
      gate
        .run(() => {
          started.push(i);
          return d.promise;
        })
        .catch(() => "failed"),
    );
    expect(started).toEqual([0, 1, 2, 3, 4, 5]);
    expect(gate.inFlight).toBe(6);
    expect(gate.queued).toBe(3);
    reads[3]!.reject(new Error("boom"));
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toEqual([0, 1, 2, 3, 4, 5, 6]);
    reads[0]!.resolve("ok");
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
    expect(gate.inFlight).toBe(6);
    for (const d of reads) d.resolve("ok");
    expect(await Promise.all(results)).toEqual(["ok", "ok", "ok", "failed", "ok", "ok", "ok", "ok", "ok"]);
    expect(gate.inFlight).toBe(0);
  });

  it("gives the place back when the read throws before it starts", async () => {
    const gate = new ReadGate(1);
    await expect(
      gate.run(() => {
        throw new Error("sync");
      }),
    ).rejects.toThrow("sync");
    await expect(gate.run(async () => "next")).resolves.toBe("next");
  });
});

describe("drop payloads", () => {
  it("reads back what a drag carries", () => expect(readDropPayload(dragPayload(["a", "b"]))).toEqual(["a", "b"]));
  it.each(["not json", "{}", '"id"', "[1,2]", '["a",null]', "[]", '{"0":"a"}', "null", '[["a"]]'])("ignores %s", (text) =>
    expect(readDropPayload(text)).toBeNull(),
  );
});
