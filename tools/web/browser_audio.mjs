// The browser build is heard, in headless Chromium: after the first click the page's audio
// context runs and the game's sound reaches it. A tap on SDL's audio node reads each buffer
// the game fills: silent before the sound starts, loud after, and silent again while M mutes
// it (so what it hears is the game's own sound).
//   node tools/web/browser_audio.mjs build/web
import path from "node:path";
import { Checks, launch, on_page, open_page, sleep, started, wait_for } from "./browser.mjs";
import { serve } from "./serve.mjs";

const folder = path.resolve(process.argv[2] ?? "build/web");
const viewport = { width: 1280, height: 720 };
const checks = new Checks("browser audio test");
const browser = await launch(["--autoplay-policy=user-gesture-required"]);
const server = await serve(folder);

// In the page before anything runs: each buffer SDL's node fills is measured once filled.
// Headless Chromium lets sound play before any input whatever its policy says: the context
// starts suspended here, as a browser leaves it until the player's first input.
function tap_audio() {
  window.heard = { buffers: 0, loud: 0, peak: 0 };
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      this.suspend();
    }
  };
  const create = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    let handler = null;
    Object.defineProperty(node, "onaudioprocess", {
      get: () => handler,
      set: (given) => {
        // SDL fills the buffer, then the tap reads it.
        if (handler === null)
          node.addEventListener("audioprocess", (event) => {
            if (handler) handler.call(node, event);
            let peak = 0;
            for (let channel = 0; channel < event.outputBuffer.numberOfChannels; ++channel)
              for (const sample of event.outputBuffer.getChannelData(channel)) peak = Math.max(peak, Math.abs(sample));
            window.heard.buffers += 1;
            if (peak > 0.01) window.heard.loud += 1;
            window.heard.peak = Math.max(window.heard.peak, peak);
          });
        handler = given;
      },
    });
    return node;
  };
}

try {
  const { page, lines, errors } = await open_page(await browser.createBrowserContext(), viewport);
  await page.evaluateOnNewDocument(tap_audio);
  await page.goto(server.address, { waitUntil: "load" });
  checks.check(await started(lines), "the game starts");
  await sleep(500);
  const state = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ?
    Module.SDL2.audioContext.state : "none");
  const heard = () => page.evaluate(() => ({ ...window.heard }));
  const before = await state();
  const quiet = await heard();
  checks.check(before !== "running" && quiet.loud === 0,
               `before any click the sound waits (context ${before}, ${quiet.loud} loud buffers)`);

  // The first click (on JOUER) lets it run: the start screen's music, then the game's.
  const jouer = on_page(viewport, 640, 360);
  await page.mouse.click(jouer.x, jouer.y, { delay: 150 });
  checks.check(await wait_for(async () => (await state()) === "running", 5000, "the audio context"),
               `after the first click the audio context runs (${await state()})`);
  checks.check(await wait_for(async () => (await heard()).loud > 20, 5000, "the sound"),
               `the game's sound reaches it (${JSON.stringify(await heard())})`);
  await page.keyboard.down("Space");
  await sleep(1200);
  await page.keyboard.up("Space");

  // M mutes: the buffers go silent, and come back with M again.
  await page.keyboard.press("m");
  await sleep(600);
  const muted_from = await heard();
  await sleep(1000);
  const muted_to = await heard();
  checks.check(muted_to.buffers > muted_from.buffers + 10 && muted_to.loud === muted_from.loud,
               `muted, the buffers are silent (${muted_to.buffers - muted_from.buffers} buffers, ` +
               `${muted_to.loud - muted_from.loud} loud)`);
  await page.keyboard.press("m");
  checks.check(await wait_for(async () => (await heard()).loud > muted_to.loud + 5, 5000, "the sound again"),
               "M again brings the sound back");
  checks.check(errors.length === 0, `no page error${errors.length ? ": " + errors.join("; ") : ""}`);
} finally {
  await browser.close();
  await server.cut();
}
checks.finish();
