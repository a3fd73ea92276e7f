// Benchmarks of the browser build in each browser engine (BRASK_WEB_ENGINES, all three unless
// told: chromium, firefox-esr, WebKitGTK), each as a ratio against a floor measured in the same run,
// in the same engine, on the same plain static server, and each engine's figures beside
// chromium's:
//   - navigation to the title visible (shown by the page from its own picture while the program
//     loads, or by the program, whichever is first), against minimal.html drawing one 640 x 480
//     picture; and to the program's own first frame, when it takes keys itself;
//   - key to screen (the key event's time stamp to the animation frame after the canvas took the
//     frame that answers it), against keys.html repainting in the key event itself;
//   - the sizes of brask.wasm, brask.js and brask.data;
//   - the audio path's share of one core (the audio callbacks and the decode rounds, timed in the
//     page) while the tune and four sounds play (none where the engine runs no sound here);
//   - touch to screen on a phone-sized screen (the pad's touch-down to the animation frame after the
//     answering frame), beside the keyboard's figure and a 60 Hz frame;
//   - a repeat visit, started from the service worker's cache, to the program's own first frame,
//     against the one-picture page's repeat visit.
// WebKit's pages come through the harness's proxy (tests/web/webkit.mjs), its floors too. Touch and
// repeat visits are measured where the engine can give them (browser.mjs's `lacks`).
//
// Usage: node bench/web/web_bench.mjs SITE_DIR CASTLE_DIR      (scripts/bench-web.sh)
// BRASK_BENCH_ROUNDS: the navigations of each kind (7 when not set).
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {enginesToTest, lacks, launchEngine, presentCount, quietCanvas} from '../../tests/web/browser.mjs';
import {buildFolder, serveSite} from '../../tests/web/site_server.mjs';

const [site, castle] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.BRASK_BENCH_ROUNDS) || 7;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Times every putImageData and the animation frame after it, and the audio work, from the start.
function instrument() {
  window.benchPaints = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    const putAt = performance.now();
    // The time the frame's callbacks run, not the frame's own time stamp: that is when the frame
    // began, which can be before the key event that the put answers.
    requestAnimationFrame(() => window.benchPaints.push({putAt, frameAt: performance.now()}));
  };
  window.benchKeys = [];
  addEventListener('keydown', (event) => window.benchKeys.push(event.timeStamp), true);
  window.benchTouches = [];
  addEventListener('pointerdown', (event) => window.benchTouches.push(event.timeStamp), true);
  window.benchAudioMs = 0;
  const timed = (handler) => function (...args) {
    const started = performance.now();
    try { return handler.apply(this, args); } finally { window.benchAudioMs += performance.now() - started; }
  };
  const processor = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    set(handler) { processor.set.call(this, handler && timed(handler)); },
    get() { return processor.get.call(this); },
  });
  // The decode worker's rounds (its interval timer) are part of the audio path too.
  const setIntervalPlain = window.setInterval;
  window.setInterval = (handler, ms, ...rest) => setIntervalPlain(timed(handler), ms, ...rest);
}

async function navigation(browser, url, readyExpression, valueExpression = readyExpression) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(readyExpression, {polling: 5, timeout: 30000});
  const at = await page.evaluate(valueExpression);
  await page.close();
  return at;
}

async function keyLatency(browser, url, keys, isGame) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url);
  if (isGame) await quietCanvas(page);
  const latencies = [];
  for (const key of keys) {
    const presents = isGame ? await presentCount(page) : 0;
    const paintsBefore = await page.evaluate(() => window.benchPaints.length);
    await page.keyboard.press(key);
    if (isGame) await quietCanvas(page, presents, 300);
    await page.waitForFunction((n) => window.benchPaints.length > n, {}, paintsBefore);
    latencies.push(await page.evaluate((n) => window.benchPaints[n].frameAt - window.benchKeys.at(-1), paintsBefore));
  }
  await page.close();
  return latencies;
}

// The pad's buttons touched on a 390 x 844 phone screen, each touch-down to the frame that shows it.
async function touchLatency(browser, url, keys) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(instrument);
  await page.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
  await page.goto(url);
  await quietCanvas(page);
  const centre = async (selector) => {
    const box = await (await page.$(selector)).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  const presentsAtTitle = await presentCount(page);
  await page.touchscreen.tap(...await centre('#stage'));  // leaves the title
  await quietCanvas(page, presentsAtTitle, 300);
  const latencies = [];
  for (const key of keys) {
    const presents = await presentCount(page);
    const paintsBefore = await page.evaluate(() => window.benchPaints.length);
    await page.touchscreen.tap(...await centre(`[data-key="${key}"]`));
    await quietCanvas(page, presents, 300);
    await page.waitForFunction((n) => window.benchPaints.length > n, {}, paintsBefore);
    latencies.push(await page.evaluate((n) => window.benchPaints[n].frameAt - window.benchTouches.at(-1), paintsBefore));
  }
  await page.close();
  return latencies;
}

// Navigations after a first one, in a browser context of their own: the game's from its service
// worker's cache.
async function repeatVisits(browser, url, readyExpression, count) {
  const context = await browser.createBrowserContext();
  const first = await context.newPage();
  await first.goto(url);
  await first.waitForFunction(readyExpression, {polling: 5, timeout: 30000});
  if (await first.evaluate(() => 'serviceWorker' in navigator && document.querySelector('link[rel=manifest]'))) {
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 30000});
  }
  await first.close();
  const times = [];
  for (let i = 0; i < count; ++i) times.push(await navigation(context, url, readyExpression));
  await context.close();
  return times;
}

async function audioShare(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url);
  await quietCanvas(page);
  for (const key of ['Enter', 'ArrowUp', 'ArrowLeft', 'ArrowUp', 'ArrowUp', 'ArrowLeft']) {
    const presents = await presentCount(page);
    await page.keyboard.press(key);
    await quietCanvas(page, presents, 200);
  }
  const share = await page.evaluate(async () => {
    const startMs = window.benchAudioMs;
    const started = performance.now();
    for (let i = 0; i < 4; ++i) {  // four creaks over the tune
      document.dispatchEvent(new KeyboardEvent('keydown', {key: 'o', code: 'KeyO', bubbles: true}));
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
    await new Promise((resolve) => setTimeout(resolve, 2400));
    return (window.benchAudioMs - startMs) / (performance.now() - started);
  });
  await page.close();
  return share;
}

const served = await serveSite(site, {'/bench/minimal.html': fs.readFileSync(path.join(here, 'minimal.html')),
  '/bench/keys.html': fs.readFileSync(path.join(here, 'keys.html')),
  '/bench/title.bmp': fs.readFileSync(path.join(castle, 'img/kestrand.bmp'))});

// A browser context of its own where the engine gives one (no service worker, no cache from an
// earlier visit), and its closing; else the browser itself, closed by no one here.
async function freshContext(browser) {
  if (lacks(browser.engine, 'browserContexts')) return {context: browser, close: async () => {}};
  const context = await browser.createBrowserContext();
  return {context, close: () => context.close()};
}

async function measure(browser) {
  const game = [];
  const program = [];
  const floor = [];
  for (let i = 0; i < rounds; ++i) {
    // A first visit each time: a context of its own, with no service worker from an earlier round.
    const fresh = await freshContext(browser);
    const [titleAt, programAt] = await navigation(fresh.context, served.url + 'index.html', 'Module.braskFirstPresentAt',
      '[Math.min(Module.braskTitleShownAt || Infinity, Module.braskFirstPresentAt), Module.braskFirstPresentAt]');
    await fresh.close();
    game.push(titleAt);
    program.push(programAt);
    floor.push(await navigation(browser, served.url + 'bench/minimal.html', 'window.firstPictureAt'));
  }
  const walk = ['Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowUp',
    'ArrowDown', 'ArrowLeft', 'ArrowRight'];
  const gameKeys = await keyLatency(browser, served.url + 'index.html', walk, true);
  const floorKeys = await keyLatency(browser, served.url + 'bench/keys.html', walk, false);
  const touchWalk = walk.slice(1);
  const noTouch = lacks(browser.engine, 'touch');
  const gameTouches = noTouch ? null : await touchLatency(browser, served.url + 'index.html', touchWalk);
  const noRepeat = lacks(browser.engine, 'browserContexts');
  const cachedGame = noRepeat ? null :
    await repeatVisits(browser, served.url + 'index.html', 'Module.braskFirstPresentAt', rounds);
  const cachedFloor = noRepeat ? null :
    await repeatVisits(browser, served.url + 'bench/minimal.html', 'window.firstPictureAt', rounds);
  const silent = lacks(browser.engine, 'sound');
  return {
    version: await browser.version(),
    navigationMs: {game: median(game), onePicture: median(floor), ratio: median(game) / median(floor),
      programsFirstFrame: median(program), programRatio: median(program) / median(floor)},
    keyToScreenMs: {game: median(gameKeys.slice(1)), repaintOnKey: median(floorKeys.slice(1)),
      ratio: median(gameKeys.slice(1)) / median(floorKeys.slice(1)), frameMs: 1000 / 60},
    touchToScreenMs: noTouch ? {none: noTouch} : {game: median(gameTouches), keyboard: median(gameKeys.slice(1)),
      ratioToKeyboard: median(gameTouches) / median(gameKeys.slice(1)), frameMs: 1000 / 60},
    repeatVisitMs: noRepeat ? {none: noRepeat} : {programsFirstFrame: median(cachedGame),
      onePicture: median(cachedFloor), ratio: median(cachedGame) / median(cachedFloor)},
    audioShareOfOneCore: silent ? {none: silent} : await audioShare(browser, served.url + 'index.html'),
  };
}

// An engine's figure against chromium's, where both have it.
function besideChromium(figures, chromium) {
  const ratio = (a, b) => (typeof a === 'number' && typeof b === 'number' ? a / b : null);
  return {
    title: ratio(figures.navigationMs.game, chromium.navigationMs.game),
    titleRatio: ratio(figures.navigationMs.ratio, chromium.navigationMs.ratio),
    programsFirstFrame: ratio(figures.navigationMs.programsFirstFrame, chromium.navigationMs.programsFirstFrame),
    keyToScreen: ratio(figures.keyToScreenMs.game, chromium.keyToScreenMs.game),
    keyToScreenRatio: ratio(figures.keyToScreenMs.ratio, chromium.keyToScreenMs.ratio),
  };
}

try {
  const engines = {};
  for (const engine of enginesToTest()) {
    const browser = await launchEngine(engine);
    try {
      engines[engine] = await measure(browser);
    } finally {
      await browser.close();
    }
  }
  const sizes = Object.fromEntries(['brask.wasm', 'brask.js', 'brask.data'].map((name) =>
    [name, fs.statSync(path.join(site, buildFolder(site), name)).size]));
  const report = {engines, sizes};
  if (engines.chromium) {
    report.besideChromium = Object.fromEntries(Object.entries(engines).filter(([name]) => name !== 'chromium')
      .map(([name, figures]) => [name, besideChromium(figures, engines.chromium)]));
  }
  console.log(JSON.stringify(report, null, 2));
} finally {
  served.server.close();
}

