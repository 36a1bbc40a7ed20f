// Plays the browser build in headless Chromium: the loading bar follows the program's download,
// the start screen is drawn, PLEIN ÉCRAN in OPTIONS fills the screen, a click on JOUER starts
// a game (its lines reach the console's debug level), the down arrow moves the fire, Escape
// shows the pause, F11 and the page's button fill the screen and leave it, the settings M
// writes come back after a reload, a fresh game hidden for ten seconds behind another tab
// comes back paused with the game still on, the page reports no error, a browser without WebGL plays
// on the canvas's 2D context, and a browser without WebAssembly's vectors is told so.
//   node tools/web/browser_smoke.mjs build/web
// Environment: VORLIX_CHROMIUM (default /usr/bin/chromium).
import path from "node:path";
import puppeteer from "puppeteer-core";
import { distinct_colours, find_fire, picture, pixels, sleep } from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
// Larger than the picture and of another shape, so that the clicks go through the letterbox.
const viewport = { width: 1600, height: 1000 };

const failures = [];
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) failures.push(what);
}

// Where a point of the game's picture is on the page, through the page's letterbox.
function on_page(x, y) {
  const scale = Math.min(viewport.width / picture.width, viewport.height / picture.height);
  return { x: (viewport.width - picture.width * scale) / 2 + x * scale,
           y: (viewport.height - picture.height * scale) / 2 + y * scale };
}

function brightness(rgba, left = 0, top = 0, right = picture.width, bottom = picture.height) {
  let sum = 0;
  for (let y = top; y < bottom; ++y)
    for (let x = left; x < right; ++x) {
      const i = 4 * (y * picture.width + x);
      sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
  return sum / (3 * (right - left) * (bottom - top));
}

async function wait_for(predicate, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await predicate()) return true;
    if (errors.length) break;
    await sleep(100);
  }
  console.log(`     (gave up waiting for ${what} after ${ms} ms)`);
  return false;
}

const server = await serve(folder);
const address = server.address;
const browser = await puppeteer.launch({
  executablePath: process.env.VORLIX_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--autoplay-policy=no-user-gesture-required"],
});
const lines = [];
const errors = [];
// The console's levels the game's lines came at.
const levels = new Set();
try {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
    else lines.push(message.text());
    if (message.text().startsWith("System ") || message.text().startsWith("spawnpoint")) levels.add(message.type());
  });
  page.on("pageerror", (error) => errors.push(`page: ${error.message}`));
  page.on("requestfailed", (request) => errors.push(`request: ${request.url()}`));

  const started = Date.now();
  await page.goto(address, { waitUntil: "load" });
  check((await page.title()) === "Vorlix", "the page is titled Vorlix");
  const ready = await wait_for(() => lines.some((line) => line.startsWith("System CollisionSystem started")),
                               60000, "the game's systems");
  check(ready, `the game started (${Date.now() - started} ms after loading)`);
  const size = await page.$eval("#canvas", (canvas) => [canvas.width, canvas.height]);
  check(size[0] === 1280 && size[1] === 720, `the canvas is 1280x720 (${size.join("x")})`);
  await sleep(1500);

  const start_screen = await pixels(page);
  const colours = distinct_colours(start_screen);
  check(colours > 50, `the start screen is drawn (${colours} colours)`);

  // PLEIN ÉCRAN in OPTIONS: the press on the row is the player's gesture the browser wants.
  const fills = () => page.evaluate(() => document.fullscreenElement !== null);
  const click_at = async (x, y) => {
    const at = on_page(x, y);
    await page.mouse.click(at.x, at.y);
  };
  await click_at(817, 668);
  await sleep(500);
  await click_at(730, 250);
  check(await wait_for(fills, 3000, "fullscreen"), "PLEIN ÉCRAN in OPTIONS fills the screen");
  await click_at(730, 250);
  check(await wait_for(async () => !(await fills()), 3000, "the end of fullscreen"), "and pressed again leaves it");
  await click_at(810, 576);
  await sleep(500);

  const before_click = lines.length;
  const jouer = on_page(640, 360);
  await page.mouse.move(jouer.x, jouer.y);
  await page.mouse.down();
  await sleep(200);
  await page.mouse.up();
  const playing = await wait_for(() => lines.slice(before_click).some((line) => line.startsWith("spawnpoint : ")),
                                 10000, "a game's lines");
  check(playing, "a click on JOUER starts a game (spawnpoint lines on the console)");
  check(levels.size === 1 && levels.has("debug"),
        `the game's lines come at the console's debug level, hidden unless asked for (${[...levels].join(", ")})`);

  // The fire starts at (1024, 315) and the down arrow moves it down its column. At once:
  // the first wave's coins soon reach it.
  await page.keyboard.down("ArrowDown");
  await sleep(400);
  await page.keyboard.up("ArrowDown");
  const after_key = await pixels(page);
  const fire = await find_fire(page, after_key);
  check(fire.cost < 40 && fire.y > 315 + 20,
        `the down arrow moves the fire down (found at ${fire.x},${fire.y}, difference ${fire.cost.toFixed(1)})`);

  const unpaused = await pixels(page);
  await page.keyboard.press("Escape");
  await sleep(500);
  let paused = await pixels(page);
  // The first coins may have got through by now: on the game-over screen the pause is a
  // band along the top that leaves REJOUER and the result clear; in play it dims it all.
  // Nothing is lost while paused, so a loss on the console came before the Escape.
  const lost = lines.slice(before_click).some((line) => line.startsWith("Destroying FireEntity"));
  if (lost) {
    // A pause just after the loss holds the last frame's fade over REJOUER, as it holds
    // everything: leave the pause, let the fade end, and pause again.
    await page.keyboard.press("Escape");
    await sleep(1000);
    await page.keyboard.press("Escape");
    await sleep(500);
    paused = await pixels(page);
    // Its words are white on the band; the night sky there holds only a few white stars.
    let words = 0;
    for (let y = 0; y < 112; ++y)
      for (let x = 0; x < 1280; ++x) {
        const i = 4 * (y * picture.width + x);
        if (paused[i] > 200 && paused[i + 1] > 200 && paused[i + 2] > 200)
          ++words;
      }
    // REJOUER at full light (about 120; the full veil would leave about 40).
    const button = brightness(paused, 440, 445, 840, 545);
    check(words > 1500 && button > 90,
          `Escape after the loss shows the pause's band, REJOUER clear (${words} white pixels in the band, ` +
              `button ${button.toFixed(0)})`);
  } else {
    const before_pause = brightness(unpaused);
    const dimmed = brightness(paused);
    const title = brightness(paused, 440, 260, 840, 380);
    check(dimmed < 0.6 * before_pause && title > dimmed,
          `Escape shows the pause (brightness ${before_pause.toFixed(0)} -> ${dimmed.toFixed(0)}, title ${title.toFixed(0)})`);
  }

  // The page alone fills the screen: F11 (which the game leaves to it) and the button.
  const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.keyboard.press("F11");
  check(await wait_for(fullscreen, 3000, "fullscreen"), "F11 fills the screen");
  await page.keyboard.press("F11");
  check(await wait_for(async () => !(await fullscreen()), 3000, "the end of fullscreen"), "F11 again leaves it");
  await page.click("#fullscreen");
  check(await wait_for(fullscreen, 3000, "fullscreen"), "the page's button fills the screen");
  await page.click("#fullscreen");
  check(await wait_for(async () => !(await fullscreen()), 3000, "the end of fullscreen"),
        "the button again leaves it");
  const still = await page.$eval("#canvas", (canvas) => [canvas.width, canvas.height]);
  check(still[0] === 1280 && still[1] === 720, `the canvas keeps its 1280x720 (${still.join("x")})`);

  // The settings live in the browser's storage: M writes them, a reload reads them back.
  const settings = "/home/web_user/.config/vorlix/settings.ini";
  const saved = () => page.evaluate((file) => {
    try {
      return Module.FS.readFile(file, { encoding: "utf8" });
    } catch (error) {
      return "";
    }
  }, settings);
  await page.keyboard.press("m");
  check(await wait_for(async () => (await saved()).includes("muted = true"), 3000, "the settings file"),
        "M writes the settings (muted = true)");
  // The write reaches IndexedDB a moment later, asynchronously.
  await sleep(1000);
  const before_reload = lines.length;
  await page.reload({ waitUntil: "load" });
  const again = await wait_for(
      () => lines.slice(before_reload).some((line) => line.startsWith("System CollisionSystem started")), 60000,
      "the game's systems after the reload");
  check(again && (await saved()).includes("muted = true"), "after a reload the settings come back from IndexedDB");

  // Another tab brought to the front hides the page, and its browser runs no frame for ten
  // seconds, a fresh game's first coins on their way: back, the game has paused itself, lost
  // nothing, and stays paused until Escape. (A fresh game: the checks above use up its time.)
  await sleep(1500);
  const fresh = lines.length;
  await page.mouse.move(jouer.x, jouer.y);
  await page.mouse.down();
  await sleep(200);
  await page.mouse.up();
  check(await wait_for(() => lines.slice(fresh).some((line) => line.startsWith("spawnpoint : ")), 10000,
                       "the fresh game's lines"), "after the reload JOUER starts a fresh game");
  const playing_picture = await pixels(page);
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(10000);
  await page.bringToFront();
  let back = await pixels(page);
  await wait_for(async () => brightness(back = await pixels(page)) < 0.6 * brightness(playing_picture), 3000,
                 "the paused picture");
  const lost_away = lines.slice(fresh).some((line) => line.startsWith("Destroying FireEntity"));
  check(!lost_away && brightness(back) < 0.6 * brightness(playing_picture),
        `a page hidden for ten seconds comes back paused, the game not lost (brightness ` +
            `${brightness(playing_picture).toFixed(0)} -> ${brightness(back).toFixed(0)}${lost_away ? ", lost" : ""})`);
  await other.close();
  await page.keyboard.press("Escape");
  let resumed = 0;
  await wait_for(async () => (resumed = brightness(await pixels(page))) > 0.8 * brightness(playing_picture), 3000,
                 "the game resumed");
  check(resumed > 0.8 * brightness(playing_picture), `Escape resumes it (brightness ${resumed.toFixed(0)})`);

  check(errors.length === 0, `no page error${errors.length ? ": " + errors.join("; ") : ""}`);

  // Without WebGL the game draws all the same, on the canvas's 2D context.
  const plain = await puppeteer.launch({
    executablePath: process.env.VORLIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless=new", "--no-sandbox", "--disable-webgl", "--disable-3d-apis"],
  });
  try {
    const bare = await plain.newPage();
    await bare.setViewport(viewport);
    const bare_lines = [];
    bare.on("console", (message) => bare_lines.push(message.text()));
    await bare.goto(address, { waitUntil: "load" });
    const webgl = await bare.evaluate(() => !!document.createElement("canvas").getContext("webgl"));
    const drawn = await wait_for(() => bare_lines.some((line) => line.startsWith("System CollisionSystem started")),
                                 60000, "the game's systems without WebGL");
    await sleep(1500);
    const bare_colours = drawn ? distinct_colours(await pixels(bare)) : 0;
    check(!webgl && bare_colours > 50,
          `without WebGL (${webgl ? "still there" : "gone"}) the start screen is drawn (${bare_colours} colours)`);
  } finally {
    await plain.close();
  }

  // The loading bar follows the program's download as well as its files': served without
  // compression on a slow line (the program then takes longer than the files), it moves while
  // the program downloads and is full only once both are in.
  const slow_server = await serve(folder, { compressed: false });
  try {
    const slow = await browser.newPage();
    await slow.setViewport(viewport);
    const line = await slow.createCDPSession();
    await line.send("Network.enable");
    await line.send("Network.emulateNetworkConditions",
                    { offline: false, latency: 20, downloadThroughput: 1.5e6, uploadThroughput: -1 });
    const finished = {};
    slow.on("requestfinished", (request) => {
      const name = new URL(request.url()).pathname.slice(1);
      finished[name] = Date.now();
    });
    await slow.goto(slow_server.address, { waitUntil: "load" });
    const samples = [];
    const until = Date.now() + 30000;
    while (Date.now() < until && !(finished["vorlix.wasm"] && finished["vorlix.data"])) {
      samples.push([Date.now(), await slow.$eval("#fill", (fill) => parseFloat(fill.style.width) || 0)]);
      await sleep(50);
    }
    const both = Math.max(finished["vorlix.wasm"] ?? Infinity, finished["vorlix.data"] ?? Infinity);
    const during = samples.filter(([at]) => at < finished["vorlix.wasm"]).map(([, width]) => width);
    const moving = new Set(during.filter((width) => width > 0 && width < 100)).size;
    // The browser tells a request finished a moment after its last bytes: 400 ms spare (the
    // program, twice the files' size, ends well after them).
    const full_early = samples.filter(([at, width]) => at < both - 400 && width >= 99.5).length;
    check(moving >= 5 && full_early === 0,
          `the loading bar moves while the program downloads (${moving} widths) and is full only at the end ` +
              `(${full_early} full samples before)`);
    await slow.close();
  } finally {
    await slow_server.cut();
  }

  // A browser without WebAssembly's vector instructions is told so in words, rather than
  // failing to compile the program.
  const old = await browser.newPage();
  await old.evaluateOnNewDocument(() => {
    WebAssembly.validate = () => false;
  });
  await old.goto(address, { waitUntil: "load" });
  await sleep(1000);
  const told = await old.$eval("#message", (element) => element.textContent);
  const fetched = await old.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  check(told.startsWith("Ce navigateur est trop ancien pour Vorlix") && !fetched.some((name) => name.endsWith(".wasm")),
        `a browser without vectors is told so, and fetches no program ("${told}")`);
  await old.close();
} finally {
  await browser.close();
  await server.cut();
}
if (failures.length) {
  console.log(`vorlix: browser smoke test failed: ${failures.join(", ")}`);
  process.exit(1);
}
console.log("browser smoke test passed");
