// CSS values built from font data. Fonts are outside input: their names go
// into CSS strings escaped, their numbers are written in plain decimal (CSS
// has no exponent form in font-variation-settings and /css2 axis ranges), and
// an axis tag that is not four printable ASCII characters is refused.
import { cssString } from "../cssString";

/**
 * A finite number in plain decimal notation, the shortest that reads back as
 * the same value (100, 0.5, -200, 0.0000001); undefined for NaN and infinities.
 */
export function plainNumber(n: number): string | undefined {
  if (!Number.isFinite(n)) return undefined;
  if (Object.is(n, -0)) return "0";
  const text = String(n);
  const e = text.indexOf("e");
  if (e < 0) return text;
  const negative = text.startsWith("-");
  const mantissa = text.slice(negative ? 1 : 0, e);
  const exponent = Number(text.slice(e + 1));
  const [whole = "", fraction = ""] = mantissa.split(".");
  const digits = whole + fraction;
  const point = whole.length + exponent;
  let out: string;
  if (point <= 0) out = "0." + "0".repeat(-point) + digits;
  else if (point >= digits.length) out = digits + "0".repeat(point - digits.length);
  else out = digits.slice(0, point) + "." + digits.slice(point);
  return (negative ? "-" : "") + out;
}

/** Four printable ASCII characters, as an OpenType tag must be. */
export function isValidAxisTag(tag: unknown): tag is string {
  if (typeof tag !== "string" || tag.length !== 4) return false;
  for (let i = 0; i < 4; i++) {
    const c = tag.charCodeAt(i);
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

/**
 * The font-variation-settings text of an axis map, in the map's order. Items
 * whose tag is not a valid tag or whose value is not finite are left out; an
 * empty result means the property stays unset.
 */
export function variationSettings(values: ReadonlyMap<string, number> | Iterable<[string, number]>): string {
  const items: string[] = [];
  for (const [tag, value] of values) {
    const number = plainNumber(value);
    if (!isValidAxisTag(tag) || number === undefined) continue;
    items.push(`${cssString(tag)} ${number}`);
  }
  return items.join(", ");
}
