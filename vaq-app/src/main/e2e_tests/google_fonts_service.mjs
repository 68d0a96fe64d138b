// Starts the page rig's local HTTPS Google Fonts service (web/test/rig) for
// the end-to-end suite, which is Python and cannot import it: the families
// are read as JSON from argv[3], the service's address and CA file are
// written as one JSON line, and the service runs until stdin closes.
//
//   node google_fonts_service.mjs <web folder> '<families JSON>'
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [webDir, familiesJson] = process.argv.slice(2);
const require = createRequire(join(webDir, "package.json"));
const { runnerImport } = await import(pathToFileURL(require.resolve("vite")).href);
const { module } = await runnerImport(join(webDir, "test/rig/googleFontsService.ts"), {
  root: webDir,
  configFile: false,
  logLevel: "silent",
});
const service = await module.startGoogleFontsService(JSON.parse(familiesJson));
process.stdout.write(JSON.stringify({ url: service.url, caFile: service.caFile }) + "\n");
process.stdin.resume();
process.stdin.on("end", async () => {
  await service.close();
  process.exit(0);
});
