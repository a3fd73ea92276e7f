// The browser build end to end in each browser engine (BRASK_WEB_ENGINES, browser.mjs): the site
// (build-web/site) served by a plain static server on 127.0.0.1, keys pressed through the browser's
// input, the canvas read back.
//
// BRASK_WEB_SITE: the site folder. BRASK_WEB_REFERENCE: the Linux build's web_reference_frames
// program, and BRASK_CASTLE the sample castle it plays.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {canvasPixels, enginesToTest, lacks, launchEngine, presentCount, quietCanvas} from './browser.mjs';
import {frameDifference as difference} from './frames.mjs';
import {buildFolder, serveSite} from './site_server.mjs';

const site = process.env.BRASK_WEB_SITE;
const referenceProgram = process.env.BRASK_WEB_REFERENCE;
const castle = process.env.BRASK_CASTLE;

let browser;
let served;

before(async () => {
  assert.ok(site && fs.existsSync(path.join(site, 'index.html')), 'BRASK_WEB_SITE names the built site');
  served = await serveSite(site);
});

after(() => served?.server.close());

async function openGame(query = '', server = served) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(server.url + 'index.html' + query);
  return {page, problems};
}

// The walks: the title's key, then through the gate yard to the well and the cellar door, with the
// keys that act there; and to the troll's door, whose opening is fatal, then a key back to the title
// and into the castle again (the waits after the game-over picture and on the second title). Each
// key as the browser names it and as the X11 build posts it.
const walks = [
  ['the title and a walk show the same pixels as the Linux build', 6, [
    ['Enter', 13], ['ArrowUp', 257], ['ArrowLeft', 259], ['ArrowUp', 257], ['ArrowUp', 257],
    ['d', 100], ['ArrowLeft', 259], ['o', 111], ['ArrowRight', 260], ['ArrowRight', 260],
    ['ArrowDown', 258], ['ArrowUp', 257],
  ]],
  ['a fatal event, the game-over picture, the title again and a new game show the same pixels as the Linux build', 8, [
    ['Enter', 13], ['ArrowUp', 257], ['ArrowUp', 257], ['ArrowUp', 257], ['ArrowLeft', 259], ['ArrowUp', 257],
    ['ArrowRight', 260], ['ArrowUp', 257], ['ArrowLeft', 259], ['o', 111], [' ', 32], ['Enter', 13],
  ]],
];

for (const engine of enginesToTest()) describe(engine, () => {
  before(async () => { browser = await launchEngine(engine); });
  after(() => browser?.close());

  for (const [name, differentFrames, walk] of walks) {
    test(name, async () => {
      assert.ok(referenceProgram && castle, 'BRASK_WEB_REFERENCE and BRASK_CASTLE are set');
      const frames = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-frames-'));
      try {
        execFileSync(referenceProgram, [castle, frames, ...walk.map(([, code]) => String(code))], {stdio: 'inherit'});
        const {page, problems} = await openGame();
        const seen = [await quietCanvas(page)];
        for (const [key] of walk) {
          const presents = await presentCount(page);
          await page.keyboard.press(key);
          seen.push(await quietCanvas(page, presents));
        }
        for (let i = 0; i < seen.length; ++i) {
          const expected = fs.readFileSync(path.join(frames, `${i}.rgba`));
          const diff = difference(seen[i], expected);
          assert.equal(diff.count, 0, `frame ${i} (${i === 0 ? 'title' : walk[i - 1][0]}): ${diff.count} pixels differ, first at ${JSON.stringify(diff.first)}`);
        }
        // Frames that change from key to key: a walk that showed one picture throughout proves nothing.
        assert.ok(new Set(seen.map((frame) => frame.toString('base64'))).size >= differentFrames, 'the walk shows different views');
        assert.deepEqual(problems, []);
        await page.close();
      } finally {
        fs.rmSync(frames, {recursive: true, force: true});
      }
    });
  }

  test('Escape ends the game and the page offers to play again', async () => {
    const {page} = await openGame();
    await quietCanvas(page);
    await page.evaluate(() => document.addEventListener('brask-exit', (event) => { window.exitStatus = event.detail; },
      {once: true}));
    const presents = await presentCount(page);
    await page.keyboard.press('Enter');
    await quietCanvas(page, presents);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.exitStatus !== undefined);
    assert.equal(await page.evaluate(() => window.exitStatus), 0);
    const message = await page.$eval('#message', (element) => ({text: element.textContent, shown: element.classList.contains('shown')}));
    assert.ok(message.shown);
    assert.match(message.text, /The game has ended\./);
    assert.match(message.text, /Play again/);
    await Promise.all([page.waitForNavigation(), page.click('#message button')]);
    await quietCanvas(page);
    await page.close();
  });

  test('keys the game takes do not reach the browser; other keys do', async (t) => {
    const {page} = await openGame();
    await quietCanvas(page);
    // Seen after the game's own listener on the document: whether it dropped the browser's action.
    await page.evaluate(() => {
      window.prevented = {};
      window.addEventListener('keydown', (event) => { window.prevented[event.key] = event.defaultPrevented; });
    });
    const taken = ['ArrowUp', 'ArrowDown', 'PageDown', ' ', 'Home', 'End', 'F5', 'Backspace', 'a'];
    // Tab is the game's too, and still moves the focus: the page's buttons are reached from the keyboard.
    const left = ['F11', 'F12', 'Shift', 'Control', 'Alt', 'Tab'];
    if (lacks(engine, 'capsLock')) t.diagnostic(`Caps Lock not pressed: ${lacks(engine, 'capsLock')}`);
    else left.push('CapsLock');
    for (const key of [...taken, ...left]) await page.keyboard.press(key);
    const prevented = await page.evaluate(() => window.prevented);
    for (const key of taken) assert.equal(prevented[key], true, key);
    for (const key of left) assert.equal(prevented[key], false, key);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.close();
  });

  test('the sample\'s title shows from its own picture while the program loads; a key pressed then is kept', async () => {
    const frames = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-frames-'));
    const slow = await serveSite(site, {}, {[`/${buildFolder(site)}/brask.wasm`]: 1500});
    try {
      execFileSync(referenceProgram, [castle, frames, '13'], {stdio: 'inherit'});
      const {page, problems} = await openGame('', slow);
      await page.waitForFunction(() => Module.braskTitleShownAt, {polling: 10, timeout: 1000});
      assert.equal(await presentCount(page), 0, 'the program was there before its code arrived');
      const title = await canvasPixels(page);
      const titleDiff = difference(title, fs.readFileSync(path.join(frames, '0.rgba')));
      assert.equal(titleDiff.count, 0, `the early title: ${titleDiff.count} pixels differ from the program's, first at ${JSON.stringify(titleDiff.first)}`);
      await page.keyboard.press('Enter');
      // The program's own title (the same pixels), then the Enter pressed before it listened.
      const view = await quietCanvas(page, 1);
      const viewDiff = difference(view, fs.readFileSync(path.join(frames, '1.rgba')));
      assert.equal(viewDiff.count, 0, `after the kept Enter: ${viewDiff.count} pixels differ, first at ${JSON.stringify(viewDiff.first)}`);
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      slow.server.close();
      fs.rmSync(frames, {recursive: true, force: true});
    }
  });

  test('before the program is there the page places the canvas by the game\'s own rule, for every size to 3840 x 2160', async () => {
    const {page} = await openGame();
    await page.waitForFunction(() => Module.braskFit, {polling: 10});
    const mismatch = await page.evaluate(() => {
      const out = Module._malloc(20);
      const v = Module.HEAP32.subarray(out >> 2, (out >> 2) + 5);
      try {
        for (let width = 1; width <= 3840; ++width) {
          for (let height = 1; height <= 2160; ++height) {
            Module._brask_web_fit(640, 480, width, height, out);
            const here = fitPictureHere(640, 480, width, height);
            if (here.x !== v[0] || here.y !== v[1] || here.width !== v[2] || here.height !== v[3] ||
                here.smooth !== (v[4] !== 0)) {
              return {width, height, game: [...v], page: here};
            }
          }
        }
        return null;
      } finally {
        Module._free(out);
      }
    });
    assert.equal(mismatch, null, JSON.stringify(mismatch));
    await page.close();
  });

  test('full screen is entered and left with the button and with Alt+Enter, by the same rule', async (t) => {
    const {page} = await openGame();
    await quietCanvas(page);
    const state = () => page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return {full: document.fullscreenElement?.id ?? null, width: canvas.getBoundingClientRect().width,
        smooth: canvas.classList.contains('smooth')};
    });
    // The desktop's rule, stated here on its own: the largest whole factor that fits, unless that
    // leaves more than a third of the height empty; then fitted smoothly, aspect kept.
    const expected = (width, height) => {
      const factor = Math.min(Math.floor(width / 640), Math.floor(height / 480));
      if (factor >= 1 && (height - 480 * factor) * 3 <= height) return {width: 640 * factor, smooth: false};
      return {width: Math.round(Math.min(width / 640, height / 480) * 640), smooth: true};
    };
    const windowed = await state();
    const stage = await page.$eval('#stage', (element) => [element.clientWidth, element.clientHeight]);
    assert.deepEqual({width: Math.round(windowed.width), smooth: windowed.smooth}, expected(...stage));
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.waitForFunction(() => document.getElementById('stage').clientHeight === innerHeight);
    await new Promise((resolve) => setTimeout(resolve, 200));
    const full = await state();
    assert.equal(full.full, 'stage');
    const screen = await page.evaluate(() => [innerWidth, innerHeight]);
    assert.deepEqual({width: Math.round(full.width), smooth: full.smooth}, expected(...screen));
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.close();
  });
});
