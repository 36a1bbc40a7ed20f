// The browser build on a phone, in headless Chromium with a touch screen: held upright the
// page asks to be turned; held sideways (844x390) the touch zones show until a tap on JOUER
// starts a game, turned upright for ten seconds in play the game comes back paused and not
// lost, a finger held on the right quarter above its middle raises the fire, and a tap on
// the field shoots a dragon.
//   node tools/web/browser_phone.mjs build/web
import path from "node:path";
import { Checks, find_fire, launch, on_page, open_page, picture, pixels, sleep, started, wait_for } from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
const landscape = { width: 844, height: 390 };
const portrait = { width: 390, height: 844 };
const checks = new Checks("browser phone test");

function brightness(rgba) {
  let sum = 0;
  for (let i = 0; i < rgba.length; i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
  return sum / (3 * picture.width * picture.height);
}
const browser = await launch(["--autoplay-policy=no-user-gesture-required"]);
const server = await serve(folder);
try {
  const { page, lines, errors } = await open_page(await browser.createBrowserContext(), portrait,
                                                  { touch: true, mobile: true });
  await page.goto(server.address, { waitUntil: "load" });
  checks.check(await started(lines), "the game starts on a phone");
  const turn = () => page.$eval("#turn", (element) =>
    getComputedStyle(element).display !== "none" ? element.textContent : "");
  checks.check((await turn()) === "Tournez votre téléphone", `held upright it asks to be turned ("${await turn()}")`);

  await page.setViewport({ ...landscape, hasTouch: true, isMobile: true });
  await sleep(500);
  checks.check((await turn()) === "", "held sideways it shows the game");
  const hint = () => page.$eval("#touch-hint", (element) => getComputedStyle(element).display !== "none");
  checks.check(await hint(), "the touch zones show on the start screen");
  const from = lines.length;
  const jouer = on_page(landscape, 640, 360);
  await page.touchscreen.tap(jouer.x, jouer.y);
  checks.check(await wait_for(() => lines.slice(from).some((line) => line.startsWith("spawnpoint : ")), 10000,
                              "a game's lines"), "a tap on JOUER starts a game");
  checks.check(!(await hint()), "and the touch zones are gone");

  // Turned upright in play, the phone asks to be turned and the game pauses itself: ten
  // seconds later, sideways again, it is still on, paused until the player resumes.
  const playing_picture = await pixels(page);
  await page.setViewport({ ...portrait, hasTouch: true, isMobile: true });
  await sleep(10000);
  await page.setViewport({ ...landscape, hasTouch: true, isMobile: true });
  await sleep(500);
  const back = await pixels(page);
  const lost = lines.slice(from).some((line) => line.startsWith("Destroying FireEntity"));
  checks.check(!lost && brightness(back) < 0.6 * brightness(playing_picture),
               `turned upright for ten seconds, the game is paused and not lost (brightness ` +
                   `${brightness(playing_picture).toFixed(0)} -> ${brightness(back).toFixed(0)}${lost ? ", lost" : ""})`);
  await page.keyboard.press("Escape");
  await sleep(300);

  // At once, before the first coins get through: a tap on the field shoots, and its dragon is
  // gone a moment later (on a coin, off the field, or at the game's end).
  const before_tap = lines.length;
  const field = on_page(landscape, 500, 400);
  await page.touchscreen.tap(field.x, field.y);

  // The fire starts at (1024, 315): a finger held high on the right quarter raises it.
  const held = on_page(landscape, 1200, 120);
  await page.touchscreen.touchStart(held.x, held.y);
  await sleep(300);
  await page.touchscreen.touchEnd();
  const fire = await find_fire(page, await pixels(page));
  checks.check(fire.cost < 40 && fire.y < 315 - 20,
               `a finger held on the right quarter's upper half raises the fire (found at ${fire.x},${fire.y}, ` +
               `difference ${fire.cost.toFixed(1)})`);

  checks.check(await wait_for(() => lines.slice(before_tap).some((line) => line.includes("DragonEntity")), 8000,
                              "a dragon"), "a tap on the field shoots a dragon");
  checks.check(errors.length === 0, `no page error${errors.length ? ": " + errors.join("; ") : ""}`);
} finally {
  await browser.close();
  await server.cut();
}
checks.finish();
