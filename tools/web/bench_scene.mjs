// The late-wave scene of the benchmark (`vorlix_bench scene`, built for the browser) shown in
// headless Chromium at the browser's animation frames: the frames a second it prints. A
// measurement, not a test: it checks nothing.
//   node tools/web/bench_scene.mjs build/web-cmake/bench
import path from "node:path";
import { launch } from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web-cmake/bench");
const page_html = `<!doctype html><meta charset="utf-8"><title>late wave</title>
<canvas id="canvas" width="1280" height="720" style="display:block"></canvas>
<script>var Module = { arguments: ["scene"], canvas: document.getElementById("canvas") };</script>
<script src="vorlix_bench.js"></script>`;

const browser = await launch();
const server = await serve(folder, { compressed: false });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const figures = [];
  const errors = [];
  page.on("console", (message) => {
    const found = message.text().match(/^late-wave scene: ([\d.]+) frames a second/);
    if (found) figures.push(Number(found[1]));
  });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if (new URL(request.url()).pathname !== "/") return request.continue();
    return request.respond({ status: 200, contentType: "text/html", body: page_html });
  });
  await page.goto(server.address, { waitUntil: "load" });
  const end = Date.now() + 90000;
  while (Date.now() < end && figures.length < 10 && !errors.length) await new Promise((r) => setTimeout(r, 200));
  const sorted = [...figures].sort((a, b) => a - b);
  console.log(`late-wave scene in the page: ${figures.join(" ")} frames a second` +
              (sorted.length ? ` (median ${sorted[Math.floor(sorted.length / 2)]})` : "") +
              (errors.length ? `; page error: ${errors[0]}` : ""));
} finally {
  await browser.close();
  await server.cut();
}
