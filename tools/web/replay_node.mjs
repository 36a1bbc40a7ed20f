// Plays a replay in the browser build under node, headless, its lines on standard output:
//   node --no-experimental-fetch tools/web/replay_node.mjs build/web FILE.replay
// The replay is copied into the program's own file system before it starts.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import vm from "node:vm";

const [folder, replay] = process.argv.slice(2);
if (!folder || !replay) {
  console.error("usage: node tools/web/replay_node.mjs BUILD_WEB_FOLDER FILE.replay");
  process.exit(2);
}
const bytes = fs.readFileSync(replay);
const out = [];
globalThis.Module = {
  arguments: ["--replay", "/play.replay", "--headless"],
  locateFile: (name) => path.resolve(folder, name),
  preRun: [() => globalThis.Module.FS.writeFile("/play.replay", bytes)],
  print: (line) => process.stdout.write(line + "\n"),
  printErr: (line) => process.stderr.write(line + "\n"),
};
// Run as a classic script, as a page would, so that it takes the Module above; it still
// needs node's require and its folder.
const script = path.resolve(folder, "vorlix.js");
globalThis.require = createRequire(script);
globalThis.__dirname = path.dirname(script);
vm.runInThisContext(fs.readFileSync(script, "utf8"), { filename: script });
