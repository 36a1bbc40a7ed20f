// The page's figures in headless Chromium, for one build or several side by side: what the
// first visit downloads (compressed, as the server sends it, the worker's own requests
// included), the time from navigation to the start screen drawn, and the frame rate while
// a replay plays in the page. A measurement, not a test: it prints and checks nothing.
//   node tools/web/bench.mjs REPLAY FOLDER [FOLDER...]     e.g. build/web and an older build
// Environment: VORLIX_CHROMIUM (default /usr/bin/chromium).
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

const [replay, ...folders] = process.argv.slice(2);
if (!replay || !folders.length) {
  console.error("usage: node tools/web/bench.mjs REPLAY FOLDER [FOLDER...]");
  process.exit(2);
}
const starts = 3;
const play_seconds = 12;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// In the page before anything runs: every picture SDL puts on the canvas is counted, and the
// first one with the start screen's colours is timed from the navigation's start.
function watch_canvas() {
  window.bench = { frames: [], drawn_ms: null };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const now = performance.now();
    window.bench.frames.push(now);
    if (window.bench.drawn_ms === null) {
      const colours = new Set();
      for (let i = 0; i < image.data.length; i += 4 * 4099)
        colours.add((image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2]);
      if (colours.size > 40) window.bench.drawn_ms = now;
    }
    return put.call(this, image, ...rest);
  };
}

const browser = await puppeteer.launch({
  executablePath: process.env.VORLIX_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--autoplay-policy=no-user-gesture-required"],
});
const replay_bytes = fs.readFileSync(replay).toString("base64");
try {
  for (const folder of folders) {
    const server = await serve(folder);
    const times = [];
    const bytes = [];
    for (let run = 0; run < starts; ++run) {
      // A fresh profile each time: nothing cached, no worker.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 1280, height: 720 });
      await page.evaluateOnNewDocument(watch_canvas);
      const before = server.state.bytes_sent;
      await page.goto(server.address, { waitUntil: "load" });
      const end = Date.now() + 60000;
      while (Date.now() < end && (await page.evaluate(() => window.bench.drawn_ms)) === null) await sleep(50);
      times.push(await page.evaluate(() => window.bench.drawn_ms));
      // The worker keeps the files meanwhile (revalidated, not downloaded again).
      await sleep(3000);
      bytes.push(server.state.bytes_sent - before);
      await context.close();
    }

    // A replay played in the page at the browser's pace: the frames drawn each second.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.evaluateOnNewDocument(watch_canvas);
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      if (new URL(request.url()).pathname !== "/") return request.continue();
      const html = fs.readFileSync(path.join(folder, "index.html"), "utf8").replace("var Module = {",
        `var Module = { arguments: ["--replay", "/bench.replay"], preRun: [() => FS.writeFile("/bench.replay",
           Uint8Array.from(atob("${replay_bytes}"), (c) => c.charCodeAt(0)))],`);
      return request.respond({ status: 200, contentType: "text/html", body: html });
    });
    await page.goto(server.address, { waitUntil: "load" });
    const end = Date.now() + 60000;
    while (Date.now() < end && (await page.evaluate(() => window.bench.frames.length)) < 2) await sleep(100);
    await sleep((play_seconds + 1) * 1000);
    const frames = await page.evaluate(() => window.bench.frames);
    await context.close();
    await server.cut();
    const per_second = [];
    for (let second = 1; second <= play_seconds; ++second) {
      const from = frames[0] + second * 1000;
      per_second.push(frames.filter((time) => time >= from && time < from + 1000).length);
    }
    console.log(`${folder}:`);
    console.log(`  first visit downloads ${bytes.map((b) => (b / 1e6).toFixed(3)).join(", ")} MB`);
    console.log(`  start screen drawn ${times.map((t) => t?.toFixed(0)).join(", ")} ms after navigation ` +
                `(median ${median(times).toFixed(0)} ms)`);
    console.log(`  replay in the page: ${per_second.join(" ")} frames a second ` +
                `(median ${median(per_second)})`);
  }
} finally {
  await browser.close();
}
