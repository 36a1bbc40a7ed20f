// The browser build on a phone, in headless Chromium with a touch screen: held upright the
// page asks to be turned; held sideways (844x390) a tap on JOUER starts a game.
//   node tools/web/browser_phone.mjs build/web
import path from "node:path";
import { Checks, launch, on_page, open_page, sleep, started, wait_for } from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
const landscape = { width: 844, height: 390 };
const portrait = { width: 390, height: 844 };
const checks = new Checks("browser phone test");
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
  const from = lines.length;
  const jouer = on_page(landscape, 640, 360);
  await page.touchscreen.tap(jouer.x, jouer.y);
  checks.check(await wait_for(() => lines.slice(from).some((line) => line.startsWith("spawnpoint : ")), 10000,
                              "a game's lines"), "a tap on JOUER starts a game");
  checks.check(errors.length === 0, `no page error${errors.length ? ": " + errors.join("; ") : ""}`);
} finally {
  await browser.close();
  await server.cut();
}
checks.finish();
