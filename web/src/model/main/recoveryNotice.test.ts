import { describe, expect, it } from "vitest";
import { recoveryNotice } from "./recoveryNotice";

const kept = "/home/u/.config/fontconfig/conf.d/80-lumvex.conf.damaged-20270102-233600";

describe("recoveryNotice", () => {
  it("tells a recovery once, naming what was switched off again and where the damaged file is", () => {
    const recovery = { kept_as: kept, switched_off: 1200, failures: [] };
    const text = recoveryNotice(recovery, null);
    expect(text).toBe(
      "The list of fonts you switched off could not be read, so Lumvex rebuilt it from its own records. " +
        "1,200 font files were switched off again. " +
        "The damaged file was kept as “80-lumvex.conf.damaged-20270102-233600” in fontconfig’s folder.",
    );
    expect(recoveryNotice(recovery, kept)).toBeNull();
    expect(recoveryNotice({ ...recovery, kept_as: kept + "-1" }, kept)).not.toBeNull();
  });

  it.each([
    [1, [], "1 font file was switched off again."],
    [0, [], "No font needed switching off again."],
    [
      2,
      ["a.ttf: Font file does not exist"],
      "2 font files were switched off again. 1 file could not be: a.ttf: Font file does not exist.",
    ],
  ])("%i switched off, failures %j", (switched_off, failures, part) => {
    expect(recoveryNotice({ kept_as: kept, switched_off, failures }, null)).toContain(part);
  });

  it("says nothing without a recovery", () => {
    expect(recoveryNotice(undefined, null)).toBeNull();
  });
});
