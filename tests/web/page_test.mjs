// The web page in Debian's Chromium, headless, served on 127.0.0.1:
//   node --test tests/web/page_test.mjs
// with TUK_SITE (the built site), TUK_BINARY (a native tuk of the same tree),
// TUK_MODULE_WAV (its tuk_module_wav) and TUK_DATA (the data set they read)
// in the environment; tools/web.sh --test sets them. The still view must give
// the very pixels `tuk --still` writes (the film's within a tolerance); the
// live show must run on the page's clock, play the tune libopenmpt renders
// natively, even while the main thread is busy, and hand over to the film; a
// missing picture is named and the show goes on; the timedemo must measure.
import {execFile} from "node:child_process";
import {mkdtempSync, readFileSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import assert from "node:assert/strict";
import {after, before, describe, test} from "node:test";
import {promisify} from "node:util";
import {chromium} from "playwright-core";
import {serveSite, siteAddress} from "../../tools/web_serve.mjs";

const run = promisify(execFile);
const site = process.env.TUK_SITE;
const tuk = process.env.TUK_BINARY;
const moduleWav = process.env.TUK_MODULE_WAV;
const dataSet = process.env.TUK_DATA;
const scratch = mkdtempSync(join(tmpdir(), "tuk-web-"));

// Debian's Chromium run as root in a container, with nothing reaching out.
// The show's sound needs no relaxed autoplay rule: the tests click to play,
// as a viewer does.
const CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                        "--disable-background-networking", "--disable-component-update", "--disable-sync"];

let browser;
let server;
let base;

before(async () => {
  assert.ok(site && tuk && moduleWav && dataSet, "TUK_SITE, TUK_BINARY, TUK_MODULE_WAV and TUK_DATA must be set");
  server = await serveSite(site);
  base = siteAddress(server);
  browser = await chromium.launch({executablePath: "/usr/bin/chromium", args: CHROMIUM_FLAGS});
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, {recursive: true, force: true});
});

// A page whose console lines and errors are kept, in a window of `width` x `height`.
async function openPage({width = 1024, height = 768} = {}) {
  const context = await browser.newContext({viewport: {width, height}});
  const page = await context.newPage();
  page.consoleLines = [];
  page.on("console", (message) => page.consoleLines.push(message.text()));
  page.on("pageerror", (error) => page.consoleLines.push("page error: " + error.message));
  return page;
}

// Raw RGB bytes of a PNG picture, through ImageMagick.
async function rgbOf(png) {
  const {stdout} = await run("convert", [png, "-depth", "8", "rgb:-"], {encoding: "buffer", maxBuffer: 1 << 26});
  return stdout;
}

function firstDifference(a, b, width) {
  for (let i = 0; i < Math.min(a.length, b.length); ++i) {
    if (a[i] !== b[i]) {
      const pixel = Math.floor(i / 3);
      return `first differing pixel (${pixel % width}, ${Math.floor(pixel / width)})`;
    }
  }
  return `sizes ${a.length} and ${b.length}`;
}

// The peak signal-to-noise ratio between two pictures' RGB bytes, in dB.
function psnr(a, b) {
  let squares = 0;
  for (let i = 0; i < a.length; ++i) {
    squares += (a[i] - b[i]) ** 2;
  }
  return 10 * Math.log10((255 * 255 * a.length) / squares);
}

// The page draws the film with the browser's VP9 decoder and scaler from
// dance.webm, the desktop from dance.avi (motion JPEG) by its own conversion
// and scaling: measured 39.6 dB apart at 110 s at scale 1. A page that reads
// the web copy at the wrong range comes to about 26 dB, the film's frames a
// frame period either side to about 22, a page that draws nothing to 4:
// 36 dB tells the right picture, read the right way, from all of those.
const FILM_LEAST_PSNR = 36;

describe("the still view", () => {
  // Moments on both sides of the picture changes, at the default clock, bit
  // for bit (the first is the first scene frame: an opaque canvas starts
  // black, as the show's frame 0 is); then a moment of the film.
  const STILLS = [[0.02, 1], [5, 1], [19.99, 1], [20.02, 1], [47.3, 1], [75, 1], [99.9, 1], [5, 2], [47.3, 2],
                  [99.9, 2], [110, 1, FILM_LEAST_PSNR]];
  for (const [seconds, scale, leastPsnr] of STILLS) {
    const agreement = leastPsnr === undefined ? "pixels" : `picture to ${leastPsnr} dB PSNR`;
    test(`?still=${seconds}&scale=${scale} gives tuk --still's ${agreement}`, async () => {
      const reference = join(scratch, `still_${seconds}_${scale}.png`);
      const shot = join(scratch, `page_${seconds}_${scale}.png`);
      const native = run(tuk, ["--still", String(seconds), reference, "--scale", String(scale), "--data", dataSet]);
      const page = await openPage();
      await page.goto(`${base}?still=${seconds}&scale=${scale}`);
      await page.waitForFunction(() => document.title === "ready", null, {timeout: 120000});
      await page.screenshot({path: shot, clip: {x: 0, y: 0, width: 512 * scale, height: 384 * scale}});
      await page.context().close();
      await native;
      const [expected, got] = await Promise.all([rgbOf(reference), rgbOf(shot)]);
      if (leastPsnr === undefined) {
        assert.ok(expected.equals(got),
                  `the page differs from tuk --still: ${firstDifference(expected, got, 512 * scale)}`);
      } else {
        assert.equal(got.length, expected.length);
        const measured = psnr(expected, got);
        console.log(`the film at ${seconds} s: ${measured.toFixed(2)} dB from tuk --still`);
        assert.ok(measured >= leastPsnr, `the page is ${measured.toFixed(2)} dB from tuk --still`);
      }
    });
  }
});

// Polls `probe` in the page until `accept` takes its value (or the time is up).
async function waitForValue(page, probe, accept, timeout = 30000) {
  const end = Date.now() + timeout;
  let value;
  do {
    value = await page.evaluate(probe);
    if (accept(value)) {
      return value;
    }
    await page.waitForTimeout(200);
  } while (Date.now() < end);
  assert.fail(`gave up waiting: last value ${JSON.stringify(value)}`);
}

// A screenshot of the page as raw RGB bytes with its width.
async function screenshotOf(page) {
  const png = join(scratch, "live.png");
  await page.screenshot({path: png});
  return {rgb: await rgbOf(png), width: page.viewportSize().width};
}

// The share of a screenshot's rectangle [x0, x1) x [y0, y1) in `colour`.
function shareOf({rgb, width}, [x0, y0, x1, y1], colour) {
  let matches = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = 3 * (y * width + x);
      matches += rgb[i] === colour[0] && rgb[i + 1] === colour[1] && rgb[i + 2] === colour[2];
    }
  }
  return matches / ((x1 - x0) * (y1 - y0));
}

const GREY = [128, 128, 128];
const BLACK = [0, 0, 0];
const WHITE = [255, 255, 255];

// The scene's halves in a 1024 x 768 window, which the 512 x 384 frame fills
// at twice its size: the grey left edge (snow falls over some of it), the
// black divider at column 256 (the scroller passes over some of it), and the
// white above the picture on the right.
function assertSceneHalves(shot) {
  assert.ok(shareOf(shot, [0, 0, 8, 768], GREY) > 0.5, "the left edge is not grey");
  assert.ok(shareOf(shot, [512, 0, 514, 768], BLACK) > 0.5, "no black divider at column 256");
  assert.equal(shareOf(shot, [530, 0, 1024, 120], WHITE), 1, "the right half is not white above the picture");
}

// The tune as tuk_module_wav renders it natively, with the desktop's library
// and settings, once through: its rate and its samples, interleaved stereo.
async function tuneRenderedNatively() {
  const wav = join(scratch, "tune.wav");
  await run(moduleWav, [join(dataSet, "kelvra.mod"), wav]);
  const bytes = readFileSync(wav);
  let chunk = 12;
  while (bytes.toString("latin1", chunk, chunk + 4) !== "data") {
    chunk += 8 + bytes.readUInt32LE(chunk + 4);
  }
  const samples = new Float32Array(bytes.readUInt32LE(chunk + 4) / 2);
  for (let i = 0; i < samples.length; ++i) {
    samples[i] = bytes.readInt16LE(chunk + 8 + 2 * i) / 32767;
  }
  return {rate: bytes.readUInt32LE(24), samples};
}

// The most the page's frames may differ from the native tune's, as the RMS
// of the difference over the RMS of the tune (the native copy is rounded to
// 16 bits, an RMS of 8.8e-6 by itself; measured: 0.00017).
const TUNE_MOST_ERROR = 0.002;

// What the page's audio worklet played last, against the same frames of the
// tune rendered natively: played at the rate it was rendered at, the
// desktop's, without a frame of silence for want of sound, the same sound.
async function assertPlaysTheTune(page, tune, when) {
  const probe = await page.evaluate(async () => {
    const played = await tukPage.soundProbe();
    return played && {...played, samples: Array.from(played.samples), at: performance.now() / 1000};
  });
  assert.ok(probe, "the page has no sound output");
  const frames = probe.samples.length / 2;
  const first = 2 * (probe.played - frames);
  assert.ok(first >= 0 && first + probe.samples.length <= tune.samples.length, `${probe.played} frames played`);
  let difference = 0;
  let level = 0;
  for (let i = 0; i < probe.samples.length; ++i) {
    difference += (probe.samples[i] - tune.samples[first + i]) ** 2;
    level += tune.samples[first + i] ** 2;
  }
  const error = Math.sqrt(difference / level);
  console.log(`${when}: the tune's ${(probe.played / tune.rate).toFixed(2)} s played at ${probe.outputRate} Hz, ` +
              `${probe.silentFrames} frames of silence, ${error.toFixed(5)} from the native tune`);
  assert.equal(probe.rate, tune.rate, "the tune is rendered at another rate than the desktop's");
  assert.equal(probe.outputRate, probe.rate, "the tune plays at another rate than it is rendered at");
  assert.equal(probe.silentFrames, 0, "the worklet played silence for want of sound");
  assert.ok(Math.sqrt(level / probe.samples.length) > 0.01, "the native tune is silent there");
  assert.ok(error <= TUNE_MOST_ERROR, `the page's sound is ${error.toFixed(5)} from the native tune`);
  return probe;
}

// Busies the page's main thread `busy` ms out of every `period` ms for `seconds`.
async function busyMainThread(page, busy, period, seconds) {
  await page.evaluate(async ([busyMs, periodMs, totalMs]) => {
    const end = performance.now() + totalMs;
    for (let start = performance.now(); start < end; start += periodMs) {
      while (performance.now() < start + busyMs) {
        // a long task
      }
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, start + periodMs - performance.now())));
    }
  }, [busy, period, seconds * 1000]);
}

describe("the live show", () => {
  let tune;
  before(async () => {
    tune = await tuneRenderedNatively();
  });

  test("starts on a click, runs on the page's clock, draws the scenes and plays the tune", async () => {
    const page = await openPage();
    await page.goto(base);
    await page.locator("#play").waitFor({state: "visible"});
    assert.equal(await page.evaluate(() => tukPage.state()), "card");
    // For the record, not a limit: how long the card took to show with its title.
    const shown = await waitForValue(page, () => performance.getEntriesByName("start card")[0]?.startTime,
                                     (time) => time !== undefined);
    console.log(`start card with its title ${shown.toFixed(0)} ms after the page was opened`);
    await page.click("#play");
    await waitForValue(page, () => tukPage.runningTime(), (t) => t > 1);
    const shot = await screenshotOf(page);
    assertSceneHalves(shot);
    // The title on the right: the picture at (265, 128) is drawn.
    assert.ok(shareOf(shot, [530, 256, 1024, 768], WHITE) < 0.9, "no picture on the right");
    // The running time and the tune keep the page's own clock.
    const clockNow = () => [tukPage.runningTime(), performance.now() / 1000];
    const [shownFrom, pageFrom] = await page.evaluate(clockNow);
    const heard = await assertPlaysTheTune(page, tune, "first");
    await page.waitForTimeout(5000);
    const [shownTo, pageTo] = await page.evaluate(clockNow);
    const heardLater = await assertPlaysTheTune(page, tune, "later");
    const paces = {"running time": (shownTo - shownFrom) / (pageTo - pageFrom),
                   "tune": (heardLater.played - heard.played) / tune.rate / (heardLater.at - heard.at)};
    for (const [what, pace] of Object.entries(paces)) {
      console.log(`the ${what} advanced ${pace.toFixed(3)} s a second of the page's clock`);
      assert.ok(Math.abs(pace - 1) <= 0.1, `the ${what} advanced ${pace} s a second of the page's clock`);
    }
    await page.context().close();
  });

  test("plays the tune on while the main thread is busy 150 ms of every 400 ms", async () => {
    const page = await openPage();
    await page.goto(base);
    await page.click("#play");
    await waitForValue(page, () => tukPage.runningTime(), (t) => t > 1);
    await busyMainThread(page, 150, 400, 10);
    await assertPlaysTheTune(page, tune, "after 10 s of a busy main thread");
    await page.context().close();
  });

  test("hands over to the film at 100 s, and Escape ends it with the end card", async () => {
    const page = await openPage();
    await page.goto(`${base}?start=98`);
    await page.click("#play");
    await waitForValue(page, () => tukPage.state(), (s) => s === "film");
    const playing = await waitForValue(page, () => {
      const film = document.getElementById("film");
      return {hidden: film.hidden, paused: film.paused, time: film.currentTime};
    }, (f) => !f.hidden && !f.paused && f.time > 1);
    assert.ok(playing.time > 1);
    assert.ok(await page.evaluate(() => tukPage.runningTime()) >= 100);
    await page.keyboard.press("Escape");
    await page.locator("#again").waitFor({state: "visible"});
    assert.equal(await page.evaluate(() => tukPage.state()), "ended");
    assert.equal(await page.evaluate(() => document.getElementById("film").paused), true);
    await page.context().close();
  });
});

describe("a missing picture", () => {
  test("is named on the console and the show goes on", async () => {
    const partial = await serveSite(site, {hidden: ["data/creds.png"]});
    const page = await openPage();
    await page.goto(`${siteAddress(partial)}?start=19`);
    await page.click("#play");
    await waitForValue(page, () => tukPage.runningTime(), (t) => t > 22);
    // As the desktop writes them: the name on standard output, the reason on standard error.
    for (const line of ["creds.png", "tuk: creds.png: not found or unreadable"]) {
      assert.ok(page.consoleLines.includes(line), `no console line "${line}":\n${page.consoleLines.join("\n")}`);
    }
    // The credits' stage goes on without them: the right half stays white
    // where their picture would be.
    const shot = await screenshotOf(page);
    assertSceneHalves(shot);
    // (Above the full-screen button's corner.)
    assert.equal(shareOf(shot, [530, 256, 1024, 700], WHITE), 1, "something drawn where the credits would be");
    await page.context().close();
    partial.close();
  });
});

// The steps a headless timedemo times: all but the presentation.
const TIMED_STEPS = ["background", "picture", "snowfall", "scroller", "conversion"];

// A timedemo report's frames, wall time and each step's median and 99th
// percentile; what is not a number reads NaN, which no check accepts.
function timedemoFigures(report) {
  const figures = {frames: Number(/^frames drawn: (\S+)$/m.exec(report)?.[1]),
                   wall: Number(/^wall time: (\S+) s$/m.exec(report)?.[1]), steps: {}};
  for (const [, step, median, slowest] of report.matchAll(/^(\w+) +(\S+) +(\S+)$/gm)) {
    figures.steps[step] = [Number(median), Number(slowest)];
  }
  return figures;
}

describe("the timedemo", () => {
  test("draws the 100 s of scenes and reports, beside the native timedemo", async () => {
    // One after the other: run together, each would take the other's core.
    const {stdout} = await run(tuk, ["--timedemo", "--headless", "--data", dataSet]);
    const page = await openPage();
    await page.goto(`${base}?timedemo`);
    await page.waitForFunction(() => document.title === "ready", null, {timeout: 300000});
    const report = await page.locator("#report").textContent();
    await page.context().close();
    console.log("page:\n" + report + "\nnative:\n" + stdout);
    const [pageFigures, nativeFigures] = [report, stdout].map(timedemoFigures);
    assert.ok(pageFigures.frames > 0 && pageFigures.frames === nativeFigures.frames,
              `frames drawn: ${pageFigures.frames} on the page, ${nativeFigures.frames} natively`);
    for (const [side, figures] of [["page", pageFigures], ["native", nativeFigures]]) {
      assert.ok(figures.wall > 0, `${side}: wall time ${figures.wall}`);
      for (const step of TIMED_STEPS) {
        const [median, slowest] = figures.steps[step] ?? [];
        assert.ok(median > 0 && slowest >= median, `${side}: ${step}: median ${median}, 99th percentile ${slowest}`);
      }
    }
  });
});
