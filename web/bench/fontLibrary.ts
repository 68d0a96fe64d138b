// A library of real font files under made-up families, for the program
// benchmark (bench/program_bench.py): `count` copies of the machine's small
// TrueType files, each renamed by renamedFont to a family of its own.
// Bundled and run with node by that script:
//   node fontLibrary.mjs <folder> <count> <source file>...
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { renamedFont } from "../test/rig/renamedFont";

const [folder, countText, ...sources] = process.argv.slice(2);
const count = Number(countText);
if (!folder || !Number.isInteger(count) || count < 1 || sources.length === 0) {
  console.error("usage: fontLibrary <folder> <count> <source file>...");
  process.exit(2);
}
const words = ["Aster", "Basalt", "Cinder", "Dune", "Ember", "Fjord", "Garnet", "Harbor", "Iris", "Juniper", "Kestrel", "Lumen"];
let written = 0;
for (let i = 0; i < count; i++) {
  // A hundred files to a folder, as a large font collection is kept.
  const dir = join(folder, `set-${String(Math.floor(i / 100)).padStart(3, "0")}`);
  if (i % 100 === 0) mkdirSync(dir, { recursive: true });
  const family = `${words[i % words.length]} Bench ${i}`;
  let bytes: Uint8Array;
  try {
    bytes = renamedFont(sources[i % sources.length]!, family, "Regular");
  } catch {
    continue;
  }
  writeFileSync(join(dir, `bench-${i}.ttf`), bytes);
  written++;
}
console.log(JSON.stringify({ written }));
