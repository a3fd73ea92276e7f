// A gamepad in the page: headless chromium has none to plug in, so a stand-in pad in the standard
// mapping is what navigator.getGamepads() gives; the test presses its buttons and moves its stick.
// The walk it plays shows the Linux build's frames one for one; its Back button (Escape) ends the game.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {assertSameFrames, referenceFrames} from './frames.mjs';
import {serveSite} from './site_server.mjs';

const site = process.env.BRASK_WEB_SITE;

let browser;
let served;

before(async () => {
  served = await serveSite(site);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
});

// What is pressed on the pad (a button's number or a stick axis and its value), and the key code
// the X11 build posts for the key it stands for.
const walk = [
  ['A', {button: 0}, 13],
  ['D-pad up', {button: 12}, 257],
  ['stick left', {axis: 0, value: -1}, 259],
  ['D-pad up', {button: 12}, 257],
  ['stick up', {axis: 1, value: -0.8}, 257],
  ['D-pad left', {button: 14}, 259],
  ['stick right', {axis: 0, value: 0.9}, 260],
  ['D-pad right', {button: 15}, 260],
  ['D-pad down', {button: 13}, 258],
  ['Start', {button: 9}, 13],  // a key the game takes without a change: the same frame again
];

function standInPad() {
  const pad = {
    id: 'Stand-in pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
  };
  window.standInPad = pad;
  navigator.getGamepads = () => [pad, null, null, null];
  window.setPad = (control, on) => {
    if ('button' in control) Object.assign(pad.buttons[control.button], {pressed: on, touched: on, value: on ? 1 : 0});
    else pad.axes[control.axis] = on ? control.value : 0;
    pad.timestamp = performance.now();
  };
}

test('a gamepad walks the castle as the keys do, and its Back button ends the game', async () => {
  const expected = referenceFrames(walk.map(([, , code]) => code));
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.evaluateOnNewDocument(standInPad);
  await page.goto(served.url + 'index.html');
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const seen = [await quietCanvas(page)];
  for (const [, control] of walk) {
    const presents = await presentCount(page);
    await page.evaluate((c) => window.setPad(c, true), control);
    // Let go well before a held control would repeat.
    await new Promise((resolve) => setTimeout(resolve, 100));
    await page.evaluate((c) => window.setPad(c, false), control);
    seen.push(await quietCanvas(page, presents));
  }
  assertSameFrames(assert, seen, expected, walk.map(([name]) => name));
  const exited = page.evaluate(() => new Promise((resolve) =>
    document.addEventListener('brask-exit', (event) => resolve(event.detail), {once: true})));
  await page.evaluate(() => window.setPad({button: 8}, true));
  assert.equal(await exited, 0);
  assert.deepEqual(problems, []);
  await page.close();
});
