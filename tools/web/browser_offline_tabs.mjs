// The browser build's saved files and offline start, in headless Chromium:
// - two tabs of one browser: the second says on its screen that it keeps nothing, and what it
//   changes never reaches the first one's files;
// - after one visit the page starts with the network cut (its service worker);
// - a new version's worker replaces the old one's files at the next visit.
//   node tools/web/browser_offline_tabs.mjs build/web
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Checks, distinct_colours, launch, open_page, pixels, settings_text, sleep, started, wait_for }
  from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
const viewport = { width: 1280, height: 720 };
const checks = new Checks("browser saved files and offline test");
const browser = await launch(["--autoplay-policy=no-user-gesture-required"]);
let server = await serve(folder);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorlix-web-"));
try {
  const context = await browser.createBrowserContext();
  const notice = (page) => page.$eval("#notice", (element) =>
    element.classList.contains("hidden") ? "" : element.textContent);

  // The first tab holds the files: M writes the mute, which reaches IndexedDB.
  const first = await open_page(context, viewport);
  await first.page.goto(server.address, { waitUntil: "load" });
  checks.check(await started(first.lines), "the first tab starts");
  await first.page.keyboard.press("m");
  checks.check(await wait_for(async () => (await settings_text(first.page)).includes("muted = true"), 3000,
                              "the settings"), "the first tab writes its settings (muted = true)");
  await sleep(1000);
  checks.check((await notice(first.page)) === "", "the first tab says nothing about another");

  // The second reads them, says it keeps nothing, and its M stays its own.
  const second = await open_page(context, viewport);
  await second.page.goto(server.address, { waitUntil: "load" });
  checks.check(await started(second.lines), "the second tab starts");
  const said = await notice(second.page);
  checks.check(said === "Le jeu est déjà ouvert dans un autre onglet : cette partie ne sera pas enregistrée.",
               `the second tab says it keeps nothing ("${said}")`);
  checks.check(second.errors.some((line) => line.includes("vorlix: the game is open in another tab")),
               "and tells it on the console under the game's name");
  checks.check((await settings_text(second.page)).includes("muted = true"), "the second tab reads the first's files");
  await second.page.keyboard.press("m");
  checks.check(await wait_for(async () => (await settings_text(second.page)).includes("muted = false"), 3000,
                              "the second tab's settings"), "the second tab's M changes its own settings");
  checks.check((await notice(second.page)) === "",
               "its notice goes at the player's first key, leaving the screens of the game clear");
  await sleep(1000);
  await second.page.close();
  const reloaded = first.lines.length;
  await first.page.reload({ waitUntil: "load" });
  checks.check(await started(first.lines, reloaded), "the first tab starts again");
  checks.check((await settings_text(first.page)).includes("muted = true"),
               "the first tab's files kept what it wrote, not the second's change");
  checks.check(first.errors.length === 0, `no error in the first tab${first.errors.length ? ": " + first.errors : ""}`);

  // After that visit the worker holds the files: with the network cut, the page starts.
  const kept = () => first.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = (await caches.keys()).filter((name) => name.startsWith("vorlix-"));
    const sizes = await Promise.all(names.map(async (name) => (await (await caches.open(name)).keys()).length));
    return names.map((name, i) => `${name}:${sizes[i]}`);
  });
  checks.check(await wait_for(async () => (await kept()).some((entry) => /:([7-9]|\d\d)$/.test(entry)), 20000,
                              "the worker's files"), `the worker keeps the page's files (${await kept()})`);
  const port = server.port;
  await server.cut();
  const offline = await open_page(context, viewport);
  await offline.page.goto(`http://127.0.0.1:${port}/`, { waitUntil: "load" });
  checks.check(await started(offline.lines), "with the network cut, the page starts again");
  await sleep(1500);
  const colours = distinct_colours(await pixels(offline.page));
  checks.check(colours > 50, `and draws the start screen (${colours} colours)`);
  await offline.page.close();

  // A new version on the same address: its worker takes the old one's place and files.
  const newer = path.join(scratch, "web");
  fs.cpSync(folder, newer, { recursive: true });
  for (const name of ["sw.js", "index.html"]) {
    const file = path.join(newer, name);
    fs.writeFileSync(file, fs.readFileSync(file, "utf8").replace(/(const version = "[^"]*)"/, "$1-next\"")
      .replace(/(<meta name="version" content="[^"]*)"/, "$1-next\""));
    fs.rmSync(file + ".gz", { force: true });
    fs.rmSync(file + ".br", { force: true });
  }
  const old_names = (await kept()).map((entry) => entry.split(":")[0]);
  server = await serve(newer, { port });
  await first.page.reload({ waitUntil: "load" });
  const replaced = () => kept().then((entries) => entries.length === 1 && entries[0].includes("-next") ?
    entries : null);
  checks.check(await wait_for(replaced, 20000, "the new worker"),
               `the new version's worker replaces the old files (${old_names} -> ${await kept()})`);
  const next_visit = await open_page(context, viewport);
  await next_visit.page.goto(server.address, { waitUntil: "load" });
  const version = await next_visit.page.$eval('meta[name="version"]', (meta) => meta.content);
  checks.check(version.endsWith("-next"), `the next visit plays the new version (${version})`);
  checks.check(await started(next_visit.lines), "which starts");
} finally {
  await browser.close();
  await server.cut();
  fs.rmSync(scratch, { recursive: true, force: true });
}
checks.finish();
