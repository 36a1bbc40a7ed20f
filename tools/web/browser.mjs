// What the browser build's tests share: Chromium, the checks and their report, waiting, and
// the game's picture as the player sees it.
import fs from "node:fs";
import puppeteer from "puppeteer-core";

export const picture = { width: 1280, height: 720 };
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function launch(extra_args = []) {
  return puppeteer.launch({
    executablePath: process.env.VORLIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           ...extra_args],
  });
}

// The checks of one script, told one a line, and the script's end.
export class Checks {
  constructor(name) {
    this.name = name;
    this.failures = [];
  }
  check(condition, what) {
    console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
    if (!condition) this.failures.push(what);
  }
  finish() {
    if (this.failures.length) {
      console.log(`vorlix: ${this.name} failed: ${this.failures.join(", ")}`);
      process.exit(1);
    }
    console.log(`${this.name} passed`);
  }
}

export async function wait_for(predicate, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await predicate()) return true;
    await sleep(100);
  }
  console.log(`     (gave up waiting for ${what} after ${ms} ms)`);
  return false;
}

// A page of the game with its lines and errors gathered.
export async function open_page(context, viewport, { touch = false, mobile = false } = {}) {
  const page = await context.newPage();
  await page.setViewport({ ...viewport, hasTouch: touch, isMobile: mobile });
  const lines = [];
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
    else lines.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(`page: ${error.message}`));
  return { page, lines, errors };
}

// Until the game's systems have started, from the line `from` on.
export function started(lines, from = 0) {
  return wait_for(() => lines.slice(from).some((line) => line.startsWith("System CollisionSystem started")),
                  60000, "the game's systems");
}

// The canvas as the player sees it, back at the picture's size: RGBA bytes.
export async function pixels(page) {
  const shot = await (await page.$("#canvas")).screenshot({ encoding: "base64" });
  return page.evaluate(async (data, width, height) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const scratch = document.createElement("canvas");
    scratch.width = width;
    scratch.height = height;
    const context = scratch.getContext("2d");
    context.drawImage(image, 0, 0, width, height);
    return Array.from(context.getImageData(0, 0, width, height).data);
  }, shot, picture.width, picture.height);
}

export function distinct_colours(rgba) {
  const colours = new Set();
  for (let i = 0; i < rgba.length; i += 4 * 7) colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
  return colours.size;
}

// Where a point of the game's picture is on a page of `viewport`, through the letterbox.
export function on_page(viewport, x, y) {
  const scale = Math.min(viewport.width / picture.width, viewport.height / picture.height);
  return { x: (viewport.width - picture.width * scale) / 2 + x * scale,
           y: (viewport.height - picture.height * scale) / 2 + y * scale };
}

// The settings file as the page's program sees it.
export function settings_text(page) {
  return page.evaluate(() => {
    try {
      return Module.FS.readFile("/home/web_user/.config/vorlix/settings.ini", { encoding: "utf8" });
    } catch (error) {
      return "";
    }
  });
}

// Where the fire's own picture (90x90 in the game) best matches the screen near its column:
// its top left corner, and the mean difference over its opaque pixels.
export async function find_fire(page, rgba) {
  const sprite = fs.readFileSync(new URL("../../assets/sprites/fire.png", import.meta.url)).toString("base64");
  const template = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const scratch = document.createElement("canvas");
    scratch.width = scratch.height = 90;
    const context = scratch.getContext("2d");
    context.drawImage(image, 0, 0, 90, 90);
    return Array.from(context.getImageData(0, 0, 90, 90).data);
  }, sprite);
  const opaque = [];
  for (let y = 0; y < 90; y += 3)
    for (let x = 0; x < 90; x += 3)
      if (template[4 * (y * 90 + x) + 3] > 240) opaque.push([x, y]);
  let best = { x: 0, y: 0, cost: Infinity };
  for (let top = 0; top <= picture.height - 90; top += 2)
    for (let left = 960; left <= 1080; left += 2) {
      let cost = 0;
      for (const [x, y] of opaque) {
        const a = 4 * (y * 90 + x);
        const b = 4 * ((top + y) * picture.width + left + x);
        cost += Math.abs(template[a] - rgba[b]) + Math.abs(template[a + 1] - rgba[b + 1]) +
                Math.abs(template[a + 2] - rgba[b + 2]);
      }
      cost /= 3 * opaque.length;
      if (cost < best.cost) best = { x: left, y: top, cost };
    }
  return best;
}
