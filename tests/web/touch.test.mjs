// The page on a phone, in chromium's mobile emulation with touch events through the DevTools
// protocol, upright (390 x 844) and sideways (844 x 390): the controls sit beside or under the
// picture and are large enough to hit, the walk played by touch (the pad, letters, swipes and a tap
// on the picture) shows the Linux build's frames one for one, sound starts with the first touch,
// and a real key hides the controls.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {canvasPixels, launchBrowser, presentCount, quietCanvas, suspendAudioUntilGesture} from './browser.mjs';
import {assertSameFrames, referenceFrames} from './frames.mjs';
import {serveSite} from './site_server.mjs';

const site = process.env.BRASK_WEB_SITE;

let browser;
let served;
let expected;

// The walk: what is touched, and the key code the X11 build posts for the key it stands for.
const walk = [
  ['a tap on the picture', {tap: '#stage'}, 13],
  ['the pad\'s up', {tap: '[data-key="ArrowUp"]'}, 257],
  ['a swipe to the left', {swipe: [-60, 0]}, 259],
  ['the pad\'s up', {tap: '[data-key="ArrowUp"]'}, 257],
  ['the pad\'s up', {tap: '[data-key="ArrowUp"]'}, 257],
  ['the letter d', {tap: '[data-key="d"]'}, 100],
  ['the pad\'s left', {tap: '[data-key="ArrowLeft"]'}, 259],
  ['the letter o', {tap: '[data-key="o"]'}, 111],
  ['a swipe to the right', {swipe: [70, 10]}, 260],
  ['the pad\'s right', {tap: '[data-key="ArrowRight"]'}, 260],
  ['the pad\'s down', {tap: '[data-key="ArrowDown"]'}, 258],
  ['a swipe up', {swipe: [5, -55]}, 257],
];

const phones = [['upright', 390, 844], ['sideways', 844, 390]];

before(async () => {
  expected = referenceFrames(walk.map(([, , code]) => code));
  served = await serveSite(site);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
});

async function phonePage(width, height) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.evaluateOnNewDocument(suspendAudioUntilGesture);
  await page.setViewport({width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
  await page.goto(served.url + 'index.html');
  return {page, problems};
}

async function centreOf(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  assert.ok(box, `${selector} is shown`);
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

async function touch(page, how) {
  if (how.tap) {
    const {x, y} = await centreOf(page, how.tap);
    await page.touchscreen.tap(x, y);
  } else {
    const {x, y} = await centreOf(page, '#screen');
    await page.touchscreen.touchStart(x, y);
    await page.touchscreen.touchMove(x + how.swipe[0], y + how.swipe[1]);
    await page.touchscreen.touchEnd();
  }
}

// Where everything is, in CSS pixels.
function layout(page) {
  return page.evaluate(() => {
    const rect = (element) => {
      const r = element.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
    };
    const stage = document.getElementById('stage');
    const ratio = devicePixelRatio;
    return {
      canvas: rect(document.getElementById('screen')),
      stage: rect(stage),
      gameFit: Module.braskFit ? Module.braskFit(Math.round(stage.clientWidth * ratio),
          Math.round(stage.clientHeight * ratio)) : null,
      ratio,
      pad: [...document.querySelectorAll('#touch-pad button')].map(rect),
      letters: [...document.querySelectorAll('#touch-letters button')].map((b) => ({key: b.dataset.key, ...rect(b)})),
      view: {width: innerWidth, height: innerHeight},
      scroll: {width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight},
      touchAction: getComputedStyle(stage).touchAction,
      overscroll: getComputedStyle(document.body).overscrollBehaviorY,
    };
  });
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const inside = (a, view) => a.left >= 0 && a.top >= 0 && a.right <= view.width + 0.5 && a.bottom <= view.height + 0.5;

for (const [shape, width, height] of phones) {
  test(`${shape} (${width} x ${height}): the controls beside the picture, the walk by touch frame for frame, sound from the first touch`, async () => {
    const {page, problems} = await phonePage(width, height);
    await quietCanvas(page);
    await page.waitForFunction(() => Module.braskFit);
    const at = await layout(page);
    // Nothing scrolls, zooms or pulls to refresh: the page fits the visible screen.
    assert.ok(at.scroll.width <= at.view.width && at.scroll.height <= at.view.height, JSON.stringify(at.scroll));
    assert.equal(at.touchAction, 'none');
    assert.equal(at.overscroll, 'none');
    // The canvas placed by the game's own rule in what the controls leave.
    const fit = at.gameFit;
    assert.ok(fit.width > 0);
    assert.ok(Math.abs(at.canvas.width - fit.width / at.ratio) < 0.5 && Math.abs(at.canvas.height - fit.height / at.ratio) < 0.5,
      `canvas ${at.canvas.width} x ${at.canvas.height}, the game's rule ${fit.width / at.ratio} x ${fit.height / at.ratio}`);
    assert.ok(inside(at.canvas, at.view));
    // Four pad buttons of at least 48 pixels, 26 letters and Escape of at least 32, none over the
    // picture, all on the screen; under the picture upright, on either side of it sideways.
    assert.equal(at.pad.length, 4);
    assert.deepEqual(at.letters.map((b) => b.key).join(' '), 'abcdefghijklmnopqrstuvwxyz'.split('').join(' ') + ' Escape');
    for (const button of at.pad) assert.ok(button.width >= 48 && button.height >= 48, JSON.stringify(button));
    for (const button of at.letters) assert.ok(button.width >= 32 && button.height >= 32, JSON.stringify(button));
    for (const button of [...at.pad, ...at.letters]) {
      assert.ok(!overlaps(button, at.canvas), `a control over the picture: ${JSON.stringify(button)}`);
      assert.ok(inside(button, at.view), `a control off the screen: ${JSON.stringify(button)}`);
      if (shape === 'upright') assert.ok(button.top >= at.canvas.bottom, JSON.stringify(button));
    }
    if (shape === 'sideways') {
      for (const button of at.pad) assert.ok(button.right <= at.canvas.left, JSON.stringify(button));
      for (const button of at.letters) assert.ok(button.left >= at.canvas.right, JSON.stringify(button));
    }

    const seen = [await canvasPixels(page)];
    for (const [, how] of walk) {
      const presents = await presentCount(page);
      await touch(page, how);
      seen.push(await quietCanvas(page, presents));
    }
    assertSameFrames(assert, seen, expected, walk.map(([name]) => name));
    assert.equal(await page.evaluate(() => scrollY), 0);

    // The sound started with the first touch; stopped as when the screen locks, the next touch
    // starts it again.
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running');
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    await touch(page, {tap: '[data-key="ArrowRight"]'});
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', {timeout: 3000});

    // A real key: the controls go and the picture takes their room; a touch brings them back.
    await page.keyboard.press('ArrowLeft');
    const keyed = await layout(page);
    assert.ok(keyed.pad.every((button) => button.width === 0), 'the pad still shows after a key');
    assert.ok(keyed.stage.width * keyed.stage.height > at.stage.width * at.stage.height, 'the picture got no more room');
    await touch(page, {tap: '#stage'});
    await page.waitForFunction(() => document.querySelector('#touch-pad button').getBoundingClientRect().width >= 48);
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('a held pad button repeats as a held key does; letting go stops it', async () => {
  const {page} = await phonePage(390, 844);
  await quietCanvas(page);
  const {x, y} = await centreOf(page, '[data-key="ArrowLeft"]');
  const keys = await page.evaluateHandle(() => {
    const seen = [];
    document.addEventListener('keydown', (event) => seen.push({key: event.key, repeat: event.repeat}));
    return seen;
  });
  await page.touchscreen.touchStart(x, y);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.touchscreen.touchEnd();
  const held = await keys.evaluate((seen) => seen.length);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const all = await keys.evaluate((seen) => seen.slice());
  assert.equal(all.length, held, 'keys went on after the finger left');
  assert.deepEqual(all[0], {key: 'ArrowLeft', repeat: false});
  // Half a second's delay, then about 30 a second: in one second at least a few, never dozens.
  assert.ok(all.length >= 4 && all.length <= 20, `${all.length} keys in a second's hold`);
  assert.ok(all.slice(1).every((k) => k.key === 'ArrowLeft' && k.repeat));
  await page.close();
});
