// Font files for the page tests, made from a real TrueType file of the
// machine: its tables under a new name table (a family of the test's own)
// and, when asked, a variation-axes table, so the backend reads a variable
// face and the web view can still draw it.

interface Table {
  tag: string;
  data: Buffer;
}

function readTables(font: Buffer): { version: number; tables: Table[] } {
  const version = font.readUInt32BE(0);
  const count = font.readUInt16BE(4);
  const tables: Table[] = [];
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const tag = font.toString("latin1", at, at + 4);
    const offset = font.readUInt32BE(at + 8);
    const length = font.readUInt32BE(at + 12);
    tables.push({ tag, data: font.subarray(offset, offset + length) });
  }
  return { version, tables };
}

function checksum(data: Buffer): number {
  let sum = 0;
  const padded = Buffer.concat([data, Buffer.alloc((4 - (data.length % 4)) % 4)]);
  for (let i = 0; i < padded.length; i += 4) sum = (sum + padded.readUInt32BE(i)) >>> 0;
  return sum;
}

function writeFont(version: number, tables: Table[]): Buffer {
  const sorted = [...tables].sort((a, b) => (a.tag < b.tag ? -1 : 1));
  const n = sorted.length;
  let pow = 1;
  while (pow * 2 <= n) pow *= 2;
  const header = Buffer.alloc(12 + n * 16);
  header.writeUInt32BE(version, 0);
  header.writeUInt16BE(n, 4);
  header.writeUInt16BE(pow * 16, 6);
  header.writeUInt16BE(Math.log2(pow), 8);
  header.writeUInt16BE(n * 16 - pow * 16, 10);
  const bodies: Buffer[] = [];
  let offset = header.length;
  sorted.forEach((t, i) => {
    const data = t.tag === "head" ? Buffer.from(t.data) : t.data;
    if (t.tag === "head") data.writeUInt32BE(0, 8);
    const at = 12 + i * 16;
    header.write(t.tag, at, "latin1");
    header.writeUInt32BE(checksum(data), at + 4);
    header.writeUInt32BE(offset, at + 8);
    header.writeUInt32BE(data.length, at + 12);
    const padded = Buffer.concat([data, Buffer.alloc((4 - (data.length % 4)) % 4)]);
    bodies.push(padded);
    offset += padded.length;
  });
  const font = Buffer.concat([header, ...bodies]);
  const head = sorted.findIndex((t) => t.tag === "head");
  if (head >= 0) {
    const headOffset = header.readUInt32BE(12 + head * 16 + 8);
    font.writeUInt32BE((0xb1b0afba - checksum(font)) >>> 0, headOffset + 8);
  }
  return font;
}

function nameTable(records: [number, string][]): Buffer {
  const strings = records.map(([, text]) => Buffer.from(text, "utf16le").swap16());
  const header = Buffer.alloc(6 + records.length * 12);
  header.writeUInt16BE(0, 0);
  header.writeUInt16BE(records.length, 2);
  header.writeUInt16BE(header.length, 4);
  let offset = 0;
  records.forEach(([id], i) => {
    const at = 6 + i * 12;
    header.writeUInt16BE(3, at);
    header.writeUInt16BE(1, at + 2);
    header.writeUInt16BE(0x0409, at + 4);
    header.writeUInt16BE(id, at + 6);
    header.writeUInt16BE(strings[i]!.length, at + 8);
    header.writeUInt16BE(offset, at + 10);
    offset += strings[i]!.length;
  });
  return Buffer.concat([header, ...strings]);
}

export interface TestAxis {
  tag: string;
  name: string;
  min: number;
  def: number;
  max: number;
}

function fvarTable(axes: TestAxis[], firstNameId: number): Buffer {
  const out = Buffer.alloc(16 + axes.length * 20);
  out.writeUInt16BE(1, 0);
  out.writeUInt16BE(0, 2);
  out.writeUInt16BE(16, 4);
  out.writeUInt16BE(2, 6);
  out.writeUInt16BE(axes.length, 8);
  out.writeUInt16BE(20, 10);
  out.writeUInt16BE(0, 12);
  out.writeUInt16BE(axes.length * 4 + 4, 14);
  axes.forEach((a, i) => {
    const at = 16 + i * 20;
    out.write(a.tag, at, "latin1");
    out.writeInt32BE(Math.round(a.min * 65536), at + 4);
    out.writeInt32BE(Math.round(a.def * 65536), at + 8);
    out.writeInt32BE(Math.round(a.max * 65536), at + 12);
    out.writeUInt16BE(0, at + 16);
    out.writeUInt16BE(firstNameId + i, at + 18);
  });
  return out;
}

/** The font under a new family name (PostScript name without spaces), optionally with variation axes. */
export function renamedFont(font: Buffer, family: string, style: string, axes: TestAxis[] = []): Buffer {
  const { version, tables } = readTables(font);
  const ps = `${family.replace(/\s+/g, "")}-${style.replace(/\s+/g, "")}`;
  const records: [number, string][] = [
    [1, family],
    [2, style],
    [3, `${ps};test`],
    [4, `${family} ${style}`],
    [5, "Version 1.000"],
    [6, ps],
    ...axes.map((a, i): [number, string] => [256 + i, a.name]),
  ];
  const kept = tables.filter((t) => t.tag !== "name" && t.tag !== "fvar");
  kept.push({ tag: "name", data: nameTable(records) });
  if (axes.length > 0) kept.push({ tag: "fvar", data: fvarTable(axes, 256) });
  return writeFont(version, kept);
}

/** The same file with every table's bytes zeroed past the directory: the size stays, nothing parses. */
export function brokenCopy(font: Buffer): Buffer {
  const out = Buffer.from(font);
  const count = out.readUInt16BE(4);
  out.fill(0, 12 + count * 16);
  return out;
}
