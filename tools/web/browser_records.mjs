// The records and their replays in the page, in headless Chromium:
// - a game played is kept as a replay; a kept record's row's TÉLÉCHARGER gives its replay as
//   a file, byte for byte the one the page keeps;
// - REGARDER plays it, Escape comes back to the records;
// - that file, and a replay made as the desktop makes them, dropped onto the page or chosen
//   with the page's button, play there with the very lines the game prints headless;
// - a later game of a run, dropped, plays the run's games before it unseen, many in each of
//   the page's frames, under a line that it is being prepared, then shows labelled;
// - a file that is no replay is told on the page, and the game goes on.
//   node tools/web/browser_records.mjs build/web
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Checks, launch, on_page, open_page, pixels, sleep, started, wait_for } from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
const here = path.dirname(new URL(import.meta.url).pathname);
const viewport = { width: 1280, height: 720 };
const checks = new Checks("browser records test");
const browser = await launch(["--autoplay-policy=no-user-gesture-required"]);
const server = await serve(folder);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorlix-records-"));
const replays = "/home/web_user/.local/share/vorlix/replays";

// The lines a replay prints when the browser build plays it headless under node.
function played_headless(file) {
  return execFileSync("node", ["--no-experimental-fetch", path.join(here, "replay_node.mjs"), folder, file],
                      { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).split("\n").filter((line) => line);
}

// A run as the desktop records it: JOUER clicked, then nothing until the coins get through.
function desktop_replay() {
  const frames = ["f 16 mm 640 360", "f 16 md 1 640 360", "f 16 mu 1 640 360"];
  for (let i = 0; i < 400; ++i) frames.push("f 16");
  return `vorlix-replay 1\nseed 42\n${frames.join("\n")}\nend ${frames.length}\n`;
}

// A kept game as a page keeps it (a file of one game, from its first frame): JOUER, then
// dragons flown up and down the column for eleven seconds.
function record_replay() {
  const up = 1073741906, down = 1073741905, space = 32;
  const frames = ["f 16 mm 640 360", "f 16 md 1 640 360", "f 16 mu 1 640 360", `f 16 kd ${space}`];
  let held = 0;
  for (let i = 0; i < 700; ++i) {
    let events = "";
    if (i % 44 === 0 && i / 44 < 12) {
      if (held) events += ` ku ${held}`;
      held = (i / 44) % 2 === 0 ? up : down;
      events += ` kd ${held}`;
    }
    frames.push("f 16" + events);
  }
  return `vorlix-replay 3\nseed 1\n${frames.join("\n")}\ngame 0\nend ${frames.length}\n`;
}

// The second game of a run, as a page keeps it: the start screen left for two hundred thousand
// frames (long enough for the line that it is being prepared to be seen between two pictures
// taken of a loaded machine's page), JOUER, a first game lost without a shot, REJOUER (its press the game's first
// frame), and the second game.
const later_frames = [];
for (let i = 0; i < 200000; ++i) later_frames.push("f 16");
later_frames.push("f 16 mm 640 360", "f 16 md 1 640 360", "f 16 mu 1 640 360");
for (let i = 0; i < 1500; ++i) later_frames.push("f 16");
later_frames.push("f 16 mm 640 500");
const later_start = later_frames.length;
later_frames.push("f 16 md 1 640 500", "f 16 mu 1 640 500");
for (let i = 0; i < 600; ++i) later_frames.push("f 16");
const later_replay = () =>
  `vorlix-replay 3\nseed 7\n${later_frames.join("\n")}\ngame ${later_start}\nend ${later_frames.length}\n`;

// Near-white pixels in a band of the picture.
function white_in(rgba, top, bottom, left, right) {
  let count = 0;
  for (let y = top; y < bottom; ++y)
    for (let x = left; x < right; ++x) {
      const i = 4 * (y * 1280 + x);
      if (rgba[i] > 225 && rgba[i + 1] > 225 && rgba[i + 2] > 225) ++count;
    }
  return count;
}

try {
  const { page, lines, errors } = await open_page(browser, viewport);
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: scratch });
  const click = async (x, y) => {
    const at = on_page(viewport, x, y);
    await page.mouse.click(at.x, at.y);
  };
  // The lines of the game that begins at `from` (its systems' start), up to the next one's.
  const session_from = (from) => wait_for(() => lines.slice(from).some((line) => line === "System RenderingSystem started"),
                                          30000, "a game's start");
  const one_session = (from) => {
    const start = lines.findIndex((line, i) => i >= from && line === "System RenderingSystem started");
    const next = lines.findIndex((line, i) => i > start && line === "System RenderingSystem started");
    return { start, end: next, lines: lines.slice(start, next < 0 ? undefined : next) };
  };
  // The records screen's panel: dark blue all over the lower left.
  const records_shown = async () => {
    const rgba = await pixels(page);
    const i = 4 * (600 * 1280 + 300);
    return rgba[i] < 40 && rgba[i + 1] < 40 && rgba[i + 2] < 60;
  };

  await page.goto(server.address, { waitUntil: "load" });
  checks.check(await started(lines), "the game starts");
  await sleep(500);
  // A game played in the page is kept as a replay (a game at 0 enters no table).
  await click(640, 360);
  checks.check(await wait_for(() => lines.some((line) => line.startsWith("Destroying FireEntity")), 30000,
                              "the loss"), "a game is played and lost");
  const kept_names = () => page.evaluate((folder) => {
    try {
      return Module.FS.readdir(folder).filter((name) => /^\d{8}-\d{6}-\d+-\d+\.replay$/.test(name));
    } catch (error) {
      return [];
    }
  }, replays);
  checks.check(await wait_for(async () => (await kept_names()).length === 1, 5000, "the kept replay"),
               `the page keeps the game's replay (${await kept_names()})`);

  // A record of the page's own: a game that scores, as the page would have kept it, put in
  // its files (whether a game scores under a loaded machine's frames is luck), then read at
  // the next visit.
  const kept = "20261201-120000-1-1.replay";
  // After the game's own copy of its files has gone to the browser's storage.
  await sleep(1500);
  await page.evaluate(async (folder, name, replay) => {
    Module.FS.writeFile(`${folder}/${name}`, replay);
    Module.FS.writeFile(`${folder}/../best_scores.txt`, `vorlix best scores 2\n3 2 2026-12-01 ${name}\n`);
    await new Promise((resolve, reject) => Module.FS.syncfs(false, (error) => error ? reject(error) : resolve()));
  }, replays, kept, record_replay());
  let before = lines.length;
  await page.reload({ waitUntil: "load" });
  checks.check(await started(lines, before), "the page starts again");
  await sleep(1000);
  // The start screen's first shell button, left of OPTIONS.
  await click(463, 668);
  checks.check(await wait_for(records_shown, 5000, "the records"), "MEILLEURS SCORES opens the records screen");

  // TÉLÉCHARGER on the first row.
  await click(995, 167);
  const downloaded = path.join(scratch, kept);
  checks.check(await wait_for(() => fs.existsSync(downloaded), 10000, "the download"),
               `TÉLÉCHARGER gives the file (${kept})`);
  const bytes = await page.evaluate((file) => Array.from(Module.FS.readFile(file)), `${replays}/${kept}`);
  checks.check(fs.existsSync(downloaded) && Buffer.compare(fs.readFileSync(downloaded), Buffer.from(bytes)) === 0,
               "byte for byte the replay the page keeps");
  const expected = played_headless(downloaded);

  // REGARDER plays it in the window, Escape comes back to the records.
  before = lines.length;
  await click(760, 167);
  checks.check(await session_from(before), "REGARDER starts the game's replay");
  await sleep(1500);
  await page.keyboard.press("Escape");
  checks.check(await wait_for(records_shown, 10000, "the records again"), "Escape comes back to the records");
  const watched = one_session(before);
  checks.check(watched.end > 0 && watched.lines.length > 6, `the watched game ended (${watched.lines.length} lines)`);

  // The downloaded file dropped onto the page plays whole, as it does headless. While a
  // file is dragged over the page, and only then, the page says what a drop does.
  const drop_sign = () => page.$eval("#drop", (element) => getComputedStyle(element).display !== "none");
  const drop = (name, text) => page.evaluate((name, text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], name));
    const send = (type) =>
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    send("dragenter");
    send("dragover");
    const shown = getComputedStyle(document.getElementById("drop")).display !== "none";
    send("drop");
    return shown;
  }, name, text);
  const sign_before = await drop_sign();
  before = lines.length;
  const sign_while = await drop(kept, fs.readFileSync(downloaded, "utf8"));
  checks.check(!sign_before && sign_while && !(await drop_sign()),
               "a file dragged over the page, and only then, shows where to drop it");
  checks.check(await session_from(before), "a replay dropped onto the page starts playing");
  await wait_for(() => one_session(before).end > 0, 60000, "the dropped replay's end");
  const dropped = one_session(before);
  checks.check(dropped.end > 0 && JSON.stringify(dropped.lines) === JSON.stringify(expected),
               `it prints the lines it prints headless (${dropped.lines.length} against ${expected.length})`);

  // A later game of a run, dropped: the line that it is being prepared, in the middle of the
  // window dimmed, then the game with its label along the top, within a bound in the page's
  // frames (one frame a run's frame would take two hundred thousand and more).
  await page.evaluate(() => {
    window.animation_frames = 0;
    const count = () => {
      ++window.animation_frames;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  const frames_now = () => page.evaluate(() => window.animation_frames);
  const preparing = async () => {
    const rgba = await pixels(page);
    return white_in(rgba, 340, 390, 380, 900) > 300 && white_in(rgba, 0, 120, 0, 1280) === 0;
  };
  const labelled = async () => white_in(await pixels(page), 12, 50, 380, 900) > 300;
  const dropped_at = await frames_now();
  await drop("later.replay", later_replay());
  checks.check(await wait_for(preparing, 10000, "the line that the game is being prepared"),
               "a later game dropped: the page says it is being prepared");
  checks.check(await wait_for(labelled, 60000, "the label"), "then shows the game, labelled");
  const frames_taken = (await frames_now()) - dropped_at;
  checks.check(frames_taken < later_start / 20,
               `the ${later_start} frames before it took ${frames_taken} of the page's frames`);
  await page.keyboard.press("Escape");
  await sleep(500);

  // A desktop replay, chosen with the page's button: the same lines as headless.
  const desktop_file = path.join(scratch, "desktop.replay");
  fs.writeFileSync(desktop_file, desktop_replay());
  const desktop_expected = played_headless(desktop_file);
  before = lines.length;
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open-replay")]);
  await chooser.accept([desktop_file]);
  checks.check(await session_from(before), "a replay chosen with the page's button starts playing");
  await wait_for(() => one_session(before).end > 0, 60000, "the chosen replay's end");
  const chosen = one_session(before);
  checks.check(chosen.end > 0 && JSON.stringify(chosen.lines) === JSON.stringify(desktop_expected),
               `a desktop replay plays the same (${chosen.lines.length} lines against ${desktop_expected.length})`);

  // Anything else is told, and the game goes on.
  const errors_before = errors.length;
  await drop("notes.txt", "not a replay at all\n");
  const said = () => page.$eval("#said", (element) => element.classList.contains("hidden") ? "" : element.textContent);
  checks.check(await wait_for(async () => (await said()) !== "", 5000, "the notice"),
               `a file that is no replay is told on the page ("${await said()}")`);
  checks.check(errors.slice(errors_before).some((line) => line.includes("vorlix: Cannot replay /tmp/handed-")),
               "and on the console, naming the file");
  before = lines.length;
  await sleep(1000);
  await click(640, 360);
  checks.check(await wait_for(() => lines.slice(before).some((line) => line.startsWith("spawnpoint")), 10000,
                              "a game"), "the game goes on: JOUER starts a game");
  const unexpected = errors.filter((line) => !line.includes("/tmp/handed-"));
  checks.check(unexpected.length === 0, `no other error${unexpected.length ? ": " + unexpected : ""}`);
} finally {
  await browser.close();
  await server.cut();
  fs.rmSync(scratch, { recursive: true, force: true });
}
checks.finish();
