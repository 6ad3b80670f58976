// Drives the web build of the show in Chromium (headless, SwiftShader's
// WebGL) through puppeteer-core and checks what a visitor would meet:
//
//   interactive  the page loads without a console error and shows its start
//                card; a click starts the show and puts the poll's address on
//                the clipboard; the console's frames appear; the page goes on
//                answering through the first orders, whose frames take longer
//                than a step of the tick on SwiftShader; the song position
//                moves with the audio clock (and stands while it is stopped);
//                Esc ends the show on the end card, whose "play again"
//                starts it once more, and leaving the page ends that run
//   stills       the deterministic mode hands over the frames at the given
//                song positions, written as PNG files for the comparison
//                with the native recorder's
//
// node page_test.js interactive|stills [options]; see Usage below.
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const readline = require("readline");

const Usage = `usage: node page_test.js MODE --build DIR --modules DIR [options]
  MODE                interactive | stills | whole (the show in real time to its end)
  --build DIR         the web build folder (alefest.html and the rest)
  --modules DIR       the node_modules folder that holds puppeteer-core
  --shots DIR         screenshots of the cards and the console (interactive)
  --poll TEXT         the poll's address the clipboard must hold (interactive)
  --at O:R,...        the positions of the stills (stills)
  --until-order N     end the deterministic run there (stills)
  --out DIR           where the stills go as orderOO-rowRR.png (stills)
  --timeout S         give up after S seconds (default 300)`;

function parseArguments(argv) {
  const options = { mode: argv[0], timeout: 300 };
  for (let i = 1; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "");
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) throw new Error(Usage);
    options[name] = argv[i + 1];
  }
  if (!["interactive", "stills", "whole"].includes(options.mode) || !options.build || !options.modules)
    throw new Error(Usage);
  options.timeout = Number(options.timeout) * 1000;
  return options;
}

// The page's server, on a free port; resolves to the page's address.
function startServer(buildDir) {
  const server = childProcess.spawn(
    "python3",
    [path.join(__dirname, "..", "..", "web", "serve.py"), "--port", "0", "--directory", buildDir],
    { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: server.stdout });
    lines.once("line", (line) => resolve({ server, address: line.trim() }));
    server.once("exit", (code) => reject(new Error(`the server ended (status ${code})`)));
  });
}

function chromiumArguments() {
  const args = [
    "--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required", "--disable-background-networking",
    "--disable-component-update", "--no-first-run", "--window-size=1024,768",
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

const failures = [];
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) failures.push(what);
}

async function waitFor(page, predicate, timeout, what, arg) {
  try {
    await page.waitForFunction(predicate, { timeout, polling: 100 }, arg);
    check(true, what);
    return true;
  } catch (e) {
    check(false, `${what} (not within ${timeout / 1000} s)`);
    return false;
  }
}

// Waits for the predicate while the show keeps drawing: the console moves on
// by drawn frames, so a slow or loaded machine takes longer to reach the
// music. Fails when no frame has come for 20 s, or after ten minutes.
async function waitWhileDrawing(page, predicate, what) {
  const start = Date.now();
  let frames = -1;
  let lastNewFrame = Date.now();
  while (Date.now() - start < 600000) {
    if (await page.evaluate(predicate)) {
      check(true, `${what} (after ${((Date.now() - start) / 1000).toFixed(0)} s)`);
      return true;
    }
    const shown = await page.evaluate(() => window.alefestShow.framesShown);
    if (shown !== frames) {
      frames = shown;
      lastNewFrame = Date.now();
    } else if (Date.now() - lastNewFrame > 20000) {
      check(false, `${what} (no frame drawn for 20 s, at frame ${shown})`);
      return false;
    }
    await new Promise((r) => setTimeout(r, 500));
  }
  check(false, `${what} (not within 600 s)`);
  return false;
}

// How many pixels of a screenshot are the console's green (a bright green
// channel over dim red and blue), counted by the page itself.
async function greenPixels(page, png) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    let green = 0;
    for (let i = 0; i < pixels.length; i += 4)
      if (pixels[i + 1] > 128 && pixels[i] < 96 && pixels[i + 2] < 96) green++;
    return green;
  }, png.toString("base64"));
}

async function interactive(browser, address, options) {
  const origin = new URL(address).origin;
  await browser.defaultBrowserContext().overridePermissions(origin, ["clipboard-read",
    "clipboard-write", "clipboard-sanitized-write"]);
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
    else if (process.env.ALEFEST_WEB_VERBOSE) console.log(`page: ${message.text()}`);
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  const shot = async (name) => {
    if (!options.shots) return page.screenshot();
    fs.mkdirSync(options.shots, { recursive: true });
    return page.screenshot({ path: path.join(options.shots, name) });
  };

  await page.goto(address, { waitUntil: "load" });
  if (!(await waitFor(page, () => window.alefestState === "ready", 60000, "the page loads")))
    return;
  check(await page.$eval("#start", (card) => !card.hidden), "the start card is shown");
  await shot("start-card.png");

  const clickedAt = Date.now();
  await page.click("#start");
  if (!(await waitFor(page, () => window.alefestShow && window.alefestShow.framesShown > 0, 60000,
    "a first frame after the click")))
    return;
  const firstFrameMs = await page.evaluate(
    () => window.alefestShow.firstFrameTime - window.alefestStartTime);
  console.log(`click to first frame: ${firstFrameMs.toFixed(0)} ms in the page, ` +
              `${Date.now() - clickedAt} ms seen from the driver`);

  const clipboard = await page.evaluate(() => navigator.clipboard.readText().catch((e) => "!" + e));
  check(clipboard === options.poll, `the clipboard holds the poll's address (${clipboard})`);

  // The console: green text on the dark screen, drawn frame after frame.
  await waitFor(page, () => window.alefestShow.framesShown >= 100, 60000, "100 frames drawn");
  const consoleShot = await shot("console.png");
  const green = await greenPixels(page, consoleShot);
  check(green > 500, `the console's green text is on the screen (${green} pixels)`);

  // The music starts with the console's last step; from then on the song
  // position follows the audio clock.
  const position = () => page.evaluate(() => window.alefestShow._AlefestSongPosition());
  if (await waitWhileDrawing(page, () => window.alefestShow._AlefestSongPosition() > 0,
    "the music starts after the console")) {
    const audioRunning = await page.evaluate(() => window.alefestAudio &&
                                                   window.alefestAudio.state === "running");
    check(audioRunning, "the audio context runs");
    const t0 = await page.evaluate(() => window.alefestAudio.currentTime);
    const p0 = await position();
    await new Promise((r) => setTimeout(r, 1500));
    const t1 = await page.evaluate(() => window.alefestAudio.currentTime);
    const p1 = await position();
    check(t1 > t0 + 1 && p1 > p0, `the song moves on while the audio clock runs ` +
          `(${p0.toString(16)} -> ${p1.toString(16)} over ${(t1 - t0).toFixed(2)} s of audio)`);
    await page.evaluate(() => window.alefestAudio.suspend());
    await new Promise((r) => setTimeout(r, 500));
    const p2 = await position();
    await new Promise((r) => setTimeout(r, 1500));
    const p3 = await position();
    check(p2 === p3, `the song stands while the audio clock is stopped (${p2.toString(16)}, ` +
          `${p3.toString(16)})`);
    await page.evaluate(() => window.alefestAudio.resume());
    await new Promise((r) => setTimeout(r, 1500));
    const p4 = await position();
    check(p4 > p3, `the song moves on again with the audio clock (${p4.toString(16)})`);

    // On to order 4: SwiftShader draws these orders slower than the show's
    // 64 Hz, and the frame loop must still give the browser control every
    // frame, or nothing is shown, heard or answered any more.
    const answer = () => Promise.race([position(),
                                       new Promise((r) => setTimeout(() => r(null), 10000))]);
    const until = Date.now() + 90000;
    let last = p4, answered = true;
    while (Date.now() < until && (last >> 16) < 4) {
      await new Promise((r) => setTimeout(r, 2000));
      const now = await answer();
      if (now === null) { answered = false; break; }
      last = now;
    }
    check(answered && (last >> 16) >= 4, `the page answers and the song reaches order 4 ` +
          `(last seen: order ${last >> 16} row ${last & 0xffff})`);
  }

  await page.keyboard.press("Escape");
  if (await waitFor(page, () => window.alefestState === "ended", 30000, "Esc ends the show")) {
    check(await page.$eval("#end", (card) => !card.hidden), "the end card is shown");
    const link = await page.$eval("#poll", (a) => a.href);
    check(link === "https://" + options.poll, `the end card links the poll (${link})`);
    await shot("end-card.png");

    // "play again": a fresh program on a fresh canvas, drawing again.
    const firstRun = await page.evaluateHandle(() => window.alefestShow);
    await page.click("#again");
    if (await waitFor(page, (old) => window.alefestShow !== old &&
                                     window.alefestShow.framesShown >= 20, 60000,
      "\"play again\" starts the show again", firstRun)) {
      check(await page.$eval("#end", (card) => card.hidden), "the end card is gone again");
      // Leaving the page asks the show's window to close, which ends it too.
      await page.evaluate(() => window.dispatchEvent(new Event("beforeunload")));
      await waitFor(page, () => window.alefestState === "ended", 30000,
                    "leaving the page (beforeunload) ends the second run");
    }
  }
  check(errors.length === 0, `no error on the console${errors.length ? ": " + errors.join(" | ") : ""}`);
}

async function stills(browser, address, options) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const errors = [];
  page.on("console", (message) => {
    const text = message.text();
    if (message.type() === "error") errors.push(text);
    if (text.startsWith("alefest:")) console.log(text);
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  const query = new URLSearchParams({ deterministic: "", at: options.at || "" });
  if (options["until-order"]) query.set("until-order", options["until-order"]);
  const started = Date.now();
  await page.goto(`${address}?${query}`, { waitUntil: "load" });
  if (!(await waitFor(page, () => ["ended", "failed"].includes(window.alefestState),
    options.timeout, "the deterministic run ends")))
    return;
  const result = await page.evaluate(() => ({ state: window.alefestState,
    frames: window.alefestFrames, stills: window.alefestStills }));
  const seconds = (Date.now() - started) / 1000;
  console.log(`deterministic run: ${result.frames} frames in ${seconds.toFixed(1)} s ` +
              `(${(result.frames / seconds).toFixed(1)} frames a second)`);
  check(result.state === "ended", "the deterministic run ends without a failure");
  fs.mkdirSync(options.out, { recursive: true });
  const wanted = (options.at || "").split(",").filter(Boolean).map((p) => {
    const [order, row] = p.split(":").map(Number);
    return `order${String(order).padStart(2, "0")}-row${String(row).padStart(2, "0")}`;
  });
  for (const name of wanted) {
    const data = result.stills[name];
    check(!!data, `the still ${name} was handed over`);
    if (data)
      fs.writeFileSync(path.join(options.out, name + ".png"),
                       Buffer.from(data.replace(/^data:image\/png;base64,/, ""), "base64"));
  }
  check(errors.length === 0, `no error on the console${errors.length ? ": " + errors.join(" | ") : ""}`);
}

// The whole show in real time, from the click to its own end (a benchmark:
// about four and a half minutes): it must end by itself on the end card.
async function whole(browser, address, options) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const errors = [];
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(address + "?autostart", { waitUntil: "load" });
  const started = Date.now();
  // Where the show is, every 15 s, so a run that stalls shows where.
  const progress = setInterval(async () => {
    const now = await page.evaluate(() => window.alefestShow && window.alefestAudio && ({
      frames: window.alefestShow.framesShown, position: window.alefestShow._AlefestSongPosition(),
      audio: window.alefestAudio.currentTime })).catch(() => null);
    if (now)
      console.log(`  ${((Date.now() - started) / 1000).toFixed(0)} s: frame ${now.frames}, ` +
                  `order ${now.position >> 16} row ${now.position & 0xffff}, ` +
                  `audio clock ${now.audio.toFixed(1)} s`);
  }, 15000);
  const ended = await waitFor(page, () => ["ended", "failed"].includes(window.alefestState),
                              options.timeout, "the show ends by itself");
  clearInterval(progress);
  const result = await page.evaluate(() => ({ state: window.alefestState,
    frames: window.alefestShow.framesShown, audio: window.alefestAudio.currentTime }));
  console.log(`whole show: ${result.frames} frames in ${((Date.now() - started) / 1000).toFixed(1)} s, ` +
              `${result.audio.toFixed(1)} s of audio clock`);
  if (ended) check(result.state === "ended", "the show ended without a failure");
  if (options.shots) await page.screenshot({ path: path.join(options.shots, "whole-end.png") });
  check(errors.length === 0, `no error on the console${errors.length ? ": " + errors.join(" | ") : ""}`);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const puppeteer = require(path.join(path.resolve(options.modules), "puppeteer-core"));
  const { server, address } = await startServer(path.resolve(options.build));
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      headless: false, // the flags below ask for the new headless mode themselves
      args: chromiumArguments(),
      protocolTimeout: options.timeout + 60000,
    });
    if (options.mode === "interactive") await interactive(browser, address, options);
    else if (options.mode === "whole") await whole(browser, address, options);
    else await stills(browser, address, options);
  } finally {
    if (browser) await browser.close();
    server.kill();
  }
  if (failures.length) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
}

main().catch((error) => {
  console.error(error.message || error);
  process.exit(1);
});
