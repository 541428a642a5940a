// The web page in Debian's Chromium, headless, served on 127.0.0.1:
//   node --test tests/web/page_test.mjs
// with TUK_SITE (the built site), TUK_BINARY (a native tuk of the same tree)
// and TUK_DATA (the data set it reads) in the environment; tools/web.sh
// --test sets them. The still view must give the very pixels `tuk --still`
// writes; the live show must run, sound and hand over to the film; a
// missing picture is named and the show goes on.
import {execFile} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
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
  assert.ok(site && tuk && dataSet, "TUK_SITE, TUK_BINARY and TUK_DATA must be set");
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

describe("the still view", () => {
  // Moments on both sides of the picture changes, at the default clock.
  const STILLS = [[0, 1], [5, 1], [19.99, 1], [20.02, 1], [47.3, 1], [75, 1], [99.9, 1], [5, 2], [47.3, 2],
                  [99.9, 2]];
  for (const [seconds, scale] of STILLS) {
    test(`?still=${seconds}&scale=${scale} gives the pixels of tuk --still`, async () => {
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
      assert.ok(expected.equals(got), `the page differs from tuk --still: ${firstDifference(expected, got, 512 * scale)}`);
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

describe("the live show", () => {
  test("starts on a click, runs on the page's clock, draws the scenes and sounds", async () => {
    const page = await openPage();
    await page.goto(base);
    await page.locator("#play").waitFor({state: "visible"});
    assert.equal(await page.evaluate(() => tukPage.state()), "card");
    // For the record, not a limit: how long the card took to show with its title.
    const shown = await waitForValue(page, () => performance.getEntriesByName("start card")[0]?.startTime,
                                     (time) => time !== undefined);
    console.log(`start card with its title ${shown.toFixed(0)} ms after the page was opened`);
    await page.click("#play");
    const first = await waitForValue(page, () => tukPage.runningTime(), (t) => t > 1);
    const shot = await screenshotOf(page);
    assertSceneHalves(shot);
    // The title on the right: the picture at (265, 128) is drawn.
    assert.ok(shareOf(shot, [530, 256, 1024, 768], WHITE) < 0.9, "no picture on the right");
    const level = await waitForValue(page, () => tukPage.soundLevel(), (l) => l > 0.01);
    assert.ok(level < 1, `sound level ${level}`);
    const later = await waitForValue(page, () => tukPage.runningTime(), (t) => t > first + 1);
    assert.ok(later > first);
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
    assert.ok(page.consoleLines.some((line) => line.includes("creds.png")),
              `no console line names creds.png:\n${page.consoleLines.join("\n")}`);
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
    const frames = /frames drawn: (\d+)/.exec(report);
    assert.ok(frames, report);
    assert.equal(frames[1], /frames drawn: (\d+)/.exec(stdout)[1]);
  });
});
