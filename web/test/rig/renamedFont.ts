// A real font under another name: the tables of a TrueType file copied, its
// 'name' table replaced by one naming the given family and style. The rig
// uses it to offer families that no font folder of the machine holds, with
// real outlines that the backend can activate and the browser can draw.
import { readFileSync } from "node:fs";

function checksum(bytes: Uint8Array): number {
  const padded = new Uint8Array((bytes.length + 3) & ~3);
  padded.set(bytes);
  const view = new DataView(padded.buffer);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + view.getUint32(i)) >>> 0;
  return sum;
}

/** A format-0 'name' table of Windows Unicode English records. */
function nameTable(records: Array<[number, string]>): Uint8Array {
  const strings = records.map(([, text]) => {
    const out = new Uint8Array(text.length * 2);
    for (let i = 0; i < text.length; i++) {
      out[i * 2] = text.charCodeAt(i) >> 8;
      out[i * 2 + 1] = text.charCodeAt(i) & 0xff;
    }
    return out;
  });
  const headerSize = 6 + records.length * 12;
  const total = headerSize + strings.reduce((n, s) => n + s.length, 0);
  const table = new Uint8Array(total);
  const view = new DataView(table.buffer);
  view.setUint16(0, 0);
  view.setUint16(2, records.length);
  view.setUint16(4, headerSize);
  let offset = 0;
  records.forEach(([id], i) => {
    const at = 6 + i * 12;
    view.setUint16(at, 3); // Windows
    view.setUint16(at + 2, 1); // Unicode BMP
    view.setUint16(at + 4, 0x409); // English (United States)
    view.setUint16(at + 6, id);
    view.setUint16(at + 8, strings[i]!.length);
    view.setUint16(at + 10, offset);
    table.set(strings[i]!, headerSize + offset);
    offset += strings[i]!.length;
  });
  return table;
}

export function renamedFont(sourcePath: string, family: string, style: string): Uint8Array {
  const source = new Uint8Array(readFileSync(sourcePath));
  const view = new DataView(source.buffer, source.byteOffset, source.byteLength);
  const version = view.getUint32(0);
  const count = view.getUint16(4);
  const tables = new Map<string, Uint8Array>();
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const tag = String.fromCharCode(...source.subarray(at, at + 4));
    const offset = view.getUint32(at + 8);
    const length = view.getUint32(at + 12);
    tables.set(tag, source.slice(offset, offset + length));
  }
  const postscript = `${family}-${style}`.replace(/[^A-Za-z0-9-]/g, "");
  tables.set(
    "name",
    nameTable([
      [1, family],
      [2, style],
      [4, `${family} ${style}`],
      [6, postscript],
    ]),
  );
  const head = tables.get("head");
  if (head) new DataView(head.buffer, head.byteOffset, head.byteLength).setUint32(8, 0);

  const tags = [...tables.keys()].sort();
  const dirSize = 12 + tags.length * 16;
  let size = dirSize;
  for (const tag of tags) size += (tables.get(tag)!.length + 3) & ~3;
  const out = new Uint8Array(size);
  const outView = new DataView(out.buffer);
  outView.setUint32(0, version);
  outView.setUint16(4, tags.length);
  let power = 1;
  let log = 0;
  while (power * 2 <= tags.length) {
    power *= 2;
    log += 1;
  }
  outView.setUint16(6, power * 16);
  outView.setUint16(8, log);
  outView.setUint16(10, tags.length * 16 - power * 16);
  let offset = dirSize;
  let headOffset = -1;
  tags.forEach((tag, i) => {
    const data = tables.get(tag)!;
    const at = 12 + i * 16;
    for (let c = 0; c < 4; c++) out[at + c] = tag.charCodeAt(c);
    outView.setUint32(at + 4, checksum(data));
    outView.setUint32(at + 8, offset);
    outView.setUint32(at + 12, data.length);
    out.set(data, offset);
    if (tag === "head") headOffset = offset;
    offset += (data.length + 3) & ~3;
  });
  if (headOffset >= 0) outView.setUint32(headOffset + 8, (0xb1b0afba - checksum(out)) >>> 0);
  return out;
}
