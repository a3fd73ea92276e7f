// Benchmarks of the studio page and of castle links, in chromium, each as a ratio in the same run:
//   - a keystroke in game.txt to check's marks updated, on the sample castle's texts, against one
//     60 Hz frame (16.7 ms; the target is at most one);
//   - a keystroke to the live view repainted, against 50 ms (the target);
//   - opening the sample castle's link to its first picture on the canvas, against opening the
//     sample castle itself (the target is at most 1.5 times), and to the program's own first frame;
//   - the studio's sizes (its script with the editor, its module) beside the player page's.
// Keystrokes are timed from the key event's time stamp to the page's own record of the marks and
// the view drawn (braskStudio.drawn), read after the next animation frame.
//
// Usage: node bench/web/studio_bench.mjs SITE_DIR CASTLE_DIR      (scripts/test-web.sh)
// BRASK_BENCH_ROUNDS: the navigations of each kind (7 when not set).
import fs from 'node:fs';
import path from 'node:path';
import {launchBrowser} from '../../tests/web/browser.mjs';
import {buildFolder, serveSite} from '../../tests/web/site_server.mjs';

const [site, castle] = process.argv.slice(2);
const rounds = Number(process.env.BRASK_BENCH_ROUNDS) || 7;
const keystrokes = 40;
const frameMs = 1000 / 60;
const viewTargetMs = 50;
const linkTarget = 1.5;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function sampleLink(browser, served) {
  const page = await browser.newPage();
  await page.goto(served.url + 'studio.html');
  const text = (name) => fs.readFileSync(path.join(castle, name)).toString('base64');
  const fragment = await page.evaluate(async (folder, game, paint) => {
    const {castleFragment} = await import(`./${folder}/castle_link.js`);
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    return castleFragment({name: 'Castle Brask', game: bytes(game), paint: bytes(paint)});
  }, buildFolder(site), text('game.txt'), text('paint.txt'));
  await page.close();
  return 'index.html#' + fragment;
}

// The first picture on the canvas (the page's own title picture or the program's first frame), and
// the program's first frame, in a fresh profile.
async function opening(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction('Module.braskFirstPresentAt', {polling: 5, timeout: 60000});
  const times = await page.evaluate(() => [Math.min(Module.braskTitleShownAt || Infinity, Module.braskFirstPresentAt),
    Module.braskFirstPresentAt]);
  await context.close();
  return times;
}

async function typing(browser, served) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 900});
  await page.goto(served.url + 'studio.html');
  await page.waitForFunction(() => document.body.classList.contains('ready'));
  await page.$eval('#new-name', (input) => { input.value = 'bench-castle'; });
  await page.click('#new-castle button');
  await page.waitForFunction(() => document.getElementById('castle-name').textContent === 'bench-castle');
  // The sample castle's texts, put in as a paste would.
  for (const [file, name] of [['game', 'game.txt'], ['paint', 'paint.txt']]) {
    await page.click(`#tab-${file}`);
    await page.click(`#editor-${file} .cm-content`);
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.sendCharacter(fs.readFileSync(path.join(castle, name), 'latin1'));
  }
  await page.click('#tab-game');
  await page.evaluate(() => {
    window.benchKeys = [];
    addEventListener('keydown', (event) => window.benchKeys.push(event.timeStamp), true);
  });
  await page.click('#editor-game .cm-line:nth-child(12)');
  await page.keyboard.press('End');
  const marks = [];
  const views = [];
  for (let i = 0; i < keystrokes; ++i) {
    const before = await page.evaluate(() => ({marks: braskStudio.drawn.marks, views: braskStudio.drawn.views}));
    await page.keyboard.press(i % 2 ? 'Backspace' : 'a');
    await page.waitForFunction((b) => braskStudio.drawn.marks > b.marks && braskStudio.drawn.views > b.views, {}, before);
    const [mark, view] = await page.evaluate(() => [braskStudio.drawn.marksAt - benchKeys.at(-1),
      braskStudio.drawn.viewAt - benchKeys.at(-1)]);
    marks.push(mark);
    views.push(view);
  }
  const warnings = await page.$$eval('#problems li', (items) => items.length);
  await page.close();
  return {marks, views, warnings};
}

const served = await serveSite(site);
const browser = await launchBrowser();
try {
  const link = await sampleLink(browser, served);
  const sample = [];
  const linked = [];
  for (let i = 0; i < rounds; ++i) {
    sample.push(await opening(browser, served.url + 'index.html'));
    linked.push(await opening(browser, served.url + link));
  }
  const typed = await typing(browser, served);
  const folder = path.join(site, buildFolder(site));
  const size = (name) => fs.statSync(path.join(folder, name)).size;
  const firstPicture = {sample: median(sample.map((t) => t[0])), link: median(linked.map((t) => t[0]))};
  const programFrame = {sample: median(sample.map((t) => t[1])), link: median(linked.map((t) => t[1]))};
  const report = {
    version: await browser.version(),
    keystrokeToMarksMs: {median: median(typed.marks), frameMs, ratioToFrame: median(typed.marks) / frameMs,
      warningsShown: typed.warnings},
    keystrokeToViewMs: {median: median(typed.views), targetMs: viewTargetMs, ratioToTarget: median(typed.views) / viewTargetMs},
    linkOpeningMs: {linkLength: link.length, firstPicture, ratio: firstPicture.link / firstPicture.sample,
      target: linkTarget, programsFirstFrame: programFrame, programRatio: programFrame.link / programFrame.sample},
    sizes: {
      studio: {'studio.js': size('studio.js'), 'brask-studio.wasm': size('brask-studio.wasm'),
        'brask-studio.js': size('brask-studio.js'), 'studio.html': fs.statSync(path.join(site, 'studio.html')).size},
      player: {'brask.wasm': size('brask.wasm'), 'brask.js': size('brask.js'), 'page scripts': ['page.js', 'castle.js',
        'words.js', 'touch.js', 'sound.js', 'offline.js'].reduce((sum, name) => sum + size(name), 0),
      'index.html': fs.statSync(path.join(site, 'index.html')).size},
    },
  };
  console.log(JSON.stringify(report, null, 2));
} finally {
  await browser.close();
  served.server.close();
}
