// The browser build on a phone, in headless Chromium with a touch screen: held upright the
// page asks to be turned, and a tablet held upright plays; held sideways (844x390) nothing of
// the page lies over the loading screen, the page's buttons step aside once a tap on JOUER
// starts a game, turned upright for ten seconds in play the game comes back paused and not
// lost, a pause button shows and pauses and resumes as Escape does, a finger held
// high on the strip along the left raises the fire, and a tap on the field shoots a dragon.
//   node tools/web/browser_phone.mjs build/web
import path from "node:path";
import { Checks, find_fire, launch, on_page, open_page, picture, pixels, sleep, started, wait_for }
  from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
const landscape = { width: 844, height: 390 };
const portrait = { width: 390, height: 844 };
const tablet = { width: 820, height: 1180 };
const checks = new Checks("browser phone test");
const browser = await launch(["--autoplay-policy=no-user-gesture-required"]);
const server = await serve(folder);

function brightness(rgba, left = 0, top = 0, right = picture.width, bottom = picture.height) {
  let sum = 0;
  for (let y = top; y < bottom; y += 2)
    for (let x = left; x < right; x += 2) {
      const i = 4 * (y * picture.width + x);
      sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
  return sum / (3 * Math.ceil((right - left) / 2) * Math.ceil((bottom - top) / 2));
}

try {
  const { page, lines, errors } = await open_page(await browser.createBrowserContext(), portrait,
                                                  { touch: true, mobile: true });
  const shown = (selector) => page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return getComputedStyle(element).display !== "none" && box.width > 0 && box.height > 0;
  });
  // A slow line, so that the loading screen is seen.
  const line = await page.createCDPSession();
  await line.send("Network.enable");
  await line.send("Network.emulateNetworkConditions",
                  { offline: false, latency: 20, downloadThroughput: 4e5, uploadThroughput: -1 });
  await page.goto(server.address, { waitUntil: "load" });
  const turn = () => page.$eval("#turn", (element) =>
    getComputedStyle(element).display !== "none" ? element.textContent : "");
  checks.check((await turn()) === "Tournez l'écran pour jouer", `held upright it asks to be turned ("${await turn()}")`);
  // While it loads, only the loading message and its bar: no button nor zone of the game.
  await page.setViewport({ ...landscape, hasTouch: true, isMobile: true });
  const over_loading = await page.evaluate(() =>
    Array.from(document.body.querySelectorAll("button, svg, #play-area *")).filter((element) => {
      const box = element.getBoundingClientRect();
      return getComputedStyle(element).display !== "none" && box.width > 0 && getComputedStyle(element).visibility !== "hidden" &&
             element.closest(".hidden") === null;
    }).map((element) => element.id || element.tagName));
  const loading = await page.$eval("#status", (element) => !element.classList.contains("hidden"));
  checks.check(loading && over_loading.length === 0,
               `nothing of the page lies over the loading screen (${over_loading.join(", ") || "nothing"})`);
  await line.send("Network.emulateNetworkConditions",
                  { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  checks.check(await started(lines), "the game starts on a phone");

  await page.setViewport({ ...tablet, hasTouch: true, isMobile: true });
  await sleep(300);
  checks.check((await turn()) === "", "a tablet held upright plays as it is");

  await page.setViewport({ ...landscape, hasTouch: true, isMobile: true });
  await sleep(500);
  checks.check((await turn()) === "", "held sideways it shows the game");
  checks.check(await shown("#fullscreen") && !(await shown("#pause")),
               "on the start screen the page's buttons show, and no pause button");
  const from = lines.length;
  const jouer = on_page(landscape, 640, 360);
  await page.touchscreen.tap(jouer.x, jouer.y);
  checks.check(await wait_for(() => lines.slice(from).some((line) => line.startsWith("spawnpoint : ")), 10000,
                              "a game's lines"), "a tap on JOUER starts a game");
  checks.check(await wait_for(() => shown("#pause"), 3000, "the pause button"),
               "a pause button shows while a game is played");
  checks.check(await wait_for(async () => !(await shown("#fullscreen")) && !(await shown("#open-replay")), 3000,
                              "the page's buttons to step aside"), "and the page's buttons step aside");

  // At once, before a coin or a wizard's shot gets through: a tap on the field shoots, and its dragon is gone a moment later (on a coin, off the field,
  // or at the game's end).
  const before_tap = lines.length;
  const field = on_page(landscape, 500, 400);
  await page.touchscreen.tap(field.x, field.y);

  // The fire starts at (1024, 315): a finger held high on the left strip raises it. (That a
  // finger elsewhere is the mouse is touches_test's: here the game may be lost by then.)
  const held = on_page(landscape, 100, 120);
  await page.touchscreen.touchStart(held.x, held.y);
  await sleep(300);
  await page.touchscreen.touchEnd();
  const fire = await find_fire(page, await pixels(page));
  checks.check(fire.cost < 40 && fire.y < 315 - 20,
               `a finger held on the left strip's upper half raises the fire (found at ${fire.x},${fire.y}, ` +
               `difference ${fire.cost.toFixed(1)})`);

  checks.check(await wait_for(() => lines.slice(before_tap).some((line) => line.includes("DragonEntity")), 8000,
                              "a dragon"), "a tap on the field shoots a dragon");

  // Left alone the game is lost: the page's buttons come back and the pause button goes. In the
  // next game, paused at once (nothing is lost while paused), the pause button is Escape: the
  // game dims under PAUSE, and pressed again goes on.
  checks.check(await wait_for(() => lines.slice(from).some((line) => line.startsWith("Destroying FireEntity")),
                              90000, "the game's end"), "the game is lost");
  checks.check(await wait_for(async () => (await shown("#fullscreen")) && !(await shown("#pause")), 3000,
                              "the page's buttons"), "then the page's buttons come back and the pause button goes");
  const second = lines.length;
  await sleep(1000);
  const rejouer = on_page(landscape, 640, 500);
  await page.touchscreen.tap(rejouer.x, rejouer.y);
  checks.check(await wait_for(() => lines.slice(second).some((line) => line.startsWith("spawnpoint : ")), 10000,
                              "the next game's lines") && await wait_for(() => shown("#pause"), 3000, "the pause button"),
               "a tap on REJOUER starts the next game, with its pause button");
  const button = await page.$eval("#pause", (element) => {
    const box = element.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  const title = (rgba) => brightness(rgba, 440, 260, 840, 380) / brightness(rgba);
  await page.touchscreen.tap(button.x, button.y);
  // PAUSE in large white letters over the dimmed field.
  checks.check(await wait_for(async () => title(await pixels(page)) > 1.8, 5000, "the pause"),
               "the pause button pauses");
  await page.touchscreen.tap(button.x, button.y);
  checks.check(await wait_for(async () => title(await pixels(page)) < 1.5, 5000, "the game again"),
               "and pressed again lets the game go on");

  // Left alone again the game is lost; in a third game, at once, the phone is turned upright.
  checks.check(await wait_for(() => lines.slice(second).some((line) => line.startsWith("Destroying FireEntity")),
                              90000, "the second game's end"), "the second game is lost");
  await sleep(1000);
  const third = lines.length;
  await page.touchscreen.tap(rejouer.x, rejouer.y);
  checks.check(await wait_for(() => lines.slice(third).some((line) => line.startsWith("spawnpoint : ")), 10000,
                              "the third game's lines"), "a tap on REJOUER starts a third game");
  // Turned upright at once, the phone asks to be turned and the game pauses itself: ten
  // seconds later, sideways again, it is still on, paused until the player resumes with the
  // pause button.
  const playing_picture = await pixels(page);
  await page.setViewport({ ...portrait, hasTouch: true, isMobile: true });
  await sleep(10000);
  await page.setViewport({ ...landscape, hasTouch: true, isMobile: true });
  let back = await pixels(page);
  await wait_for(async () => brightness(back = await pixels(page)) < 0.6 * brightness(playing_picture), 3000,
                 "the paused picture");
  const lost = lines.slice(third).some((line) => line.startsWith("Destroying FireEntity"));
  checks.check(!lost && brightness(back) < 0.6 * brightness(playing_picture),
               `turned upright for ten seconds, the game is paused and not lost (brightness ` +
                   `${brightness(playing_picture).toFixed(0)} -> ${brightness(back).toFixed(0)}${lost ? ", lost" : ""})`);

  await page.touchscreen.tap(button.x, button.y);
  checks.check(await wait_for(async () => title(await pixels(page)) < 1.5, 5000, "the game again"),
               "the pause button resumes the game paused while upright");
  checks.check(errors.length === 0, `no page error${errors.length ? ": " + errors.join("; ") : ""}`);
} finally {
  await browser.close();
  await server.cut();
}
checks.finish();
