// Castles other than the sample in the browser: by ?castle=, through the file inputs, dropped on the
// page, and hostile zips refused with a message while the sample castle stays playable; in each
// browser engine (BRASK_WEB_ENGINES).
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {enginesToTest, lacks, launchEngine, presentCount, quietCanvas} from './browser.mjs';
import {serveSite} from './site_server.mjs';
import {castleEntries, hostileZips, makeZip} from './zips.mjs';
import {assertSameFrame} from './frames.mjs';

const site = process.env.BRASK_WEB_SITE;
const referenceProgram = process.env.BRASK_WEB_REFERENCE;
const sample = process.env.BRASK_CASTLE;

let browser;
let served;
let work;
let otherCastle;     // the sample with another title picture and start: both tell it from the sample
let otherFrames;     // the Linux build's title and first view of it
let sampleFrames;

function referenceFrames(castle, keys) {
  const out = fs.mkdtempSync(path.join(work, 'frames-'));
  execFileSync(referenceProgram, [castle, out, ...keys.map(String)], {stdio: 'inherit'});
  return keys.concat([0]).map((_, i) => fs.readFileSync(path.join(out, `${i}.rgba`)));
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-castles-'));
  otherCastle = path.join(work, 'other');
  fs.cpSync(sample, otherCastle, {recursive: true});
  const gameFile = path.join(otherCastle, 'game.txt');
  const lines = fs.readFileSync(gameFile, 'latin1').split('\n');
  assert.equal(lines[8], '2,7,0', 'the sample castle starts where this test expects');
  lines[8] = '2,6,3';
  fs.writeFileSync(gameFile, lines.join('\n'), 'latin1');
  fs.copyFileSync(path.join(sample, 'img', 'gameover.bmp'), path.join(otherCastle, 'img', 'kestrand.bmp'));
  otherFrames = referenceFrames(otherCastle, [13]);
  sampleFrames = referenceFrames(sample, [13]);
  assert.ok(!otherFrames[0].equals(sampleFrames[0]));
  assert.ok(!otherFrames[1].equals(sampleFrames[1]));
  served = await serveSite(site, {
    '/castles/other.zip': makeZip(castleEntries(otherCastle, 'other/')),
  });
});

after(() => {
  served?.server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// The title and the first view after Return, as the canvas shows them.
async function firstView(page) {
  await quietCanvas(page);
  const presents = await presentCount(page);
  await page.keyboard.press('Enter');
  return quietCanvas(page, presents);
}

async function message(page) {
  return page.$eval('#message', (element) => element.classList.contains('shown') ? element.textContent : '');
}

// A drop as the browser makes it from the desktop: in Chromium, drag events carrying file paths
// through the DevTools protocol, from which it builds the page's DataTransfer, with a directory
// entry for a folder. Elsewhere the nearest there is: a DataTransfer made in the page holding the
// files (plain files only), dropped on the document.
async function dropOnPage(t, page, ...files) {
  const without = lacks(browser.engine, 'devtools');
  if (!without) {
    const session = await page.createCDPSession();
    const data = {items: [], files, dragOperationsMask: 1};
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await session.send('Input.dispatchDragEvent', {type, x: 320, y: 240, data});
    }
    await session.detach();
    return;
  }
  t.diagnostic(`dropped as a DataTransfer made in the page, not from the desktop: ${without}`);
  const given = files.map((file) => ({name: path.basename(file), bytes: fs.readFileSync(file).toString('base64')}));
  await page.evaluate((given) => {
    const transfer = new DataTransfer();
    for (const {name, bytes} of given) {
      const text = atob(bytes);
      const data = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
      transfer.items.add(new File([data], name));
    }
    for (const type of ['dragenter', 'dragover', 'drop']) {
      document.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }
  }, given);
}

// Each with what it needs of the engine, if anything.
const givenCastles = [
  ['a castle folder opened through the folder input', 'folderInput',
    async (t, page) => (await page.$('#folder-input')).uploadFile(otherCastle)],
  ['a castle zip dropped on the page', null, (t, page) => dropOnPage(t, page, path.join(work, 'dropped.zip'))],
  ['a castle folder dropped on the page', 'dropFolder', (t, page) => dropOnPage(t, page, otherCastle)],
  ['a castle\'s game.txt, img and sfx dropped together', 'dropFolder',
    (t, page) => dropOnPage(t, page, ...['game.txt', 'img', 'sfx'].map((name) => path.join(otherCastle, name)))],
];

const hostile = hostileZips(sample);

for (const engine of enginesToTest()) describe(engine, () => {
  before(async () => { browser = await launchEngine(engine); });
  after(() => browser?.close());

  test('a castle zip named by ?castle= is played', async () => {
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html?castle=castles/other.zip');
    assertSameFrame(assert, await firstView(page), otherFrames[1], 'the given castle\'s first view');
    assert.equal(await page.evaluate(() => Module.braskTitleShownAt), undefined, 'the sample\'s title was shown first');
    assert.equal(await message(page), '');
    await page.close();
  });

  test('a castle from another site is refused and the sample is played', async () => {
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html?castle=' + encodeURIComponent('http://example.invalid/c.zip'));
    assertSameFrame(assert, await firstView(page), sampleFrames[1], 'the sample\'s first view');
    assert.match(await message(page), /can only come from this site/);
    await page.close();
  });

  test('a castle zip opened through the file input restarts the game on it', async () => {
    const zip = path.join(work, 'picked.zip');
    fs.writeFileSync(zip, makeZip(castleEntries(otherCastle)));
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html');
    await quietCanvas(page);
    const input = await page.$('#zip-input');
    await Promise.all([page.waitForNavigation(), input.uploadFile(zip)]);
    assertSameFrame(assert, await firstView(page), otherFrames[1], 'the given castle\'s first view');
    assert.equal(await page.evaluate(() => Module.braskTitleShownAt), undefined, 'the sample\'s title was shown first');
    // Back to the sample.
    await Promise.all([page.waitForNavigation(), page.click('#sample')]);
    assertSameFrame(assert, await firstView(page), sampleFrames[1], 'the sample\'s first view');
    await page.close();
  });

  for (const [what, needs, give] of givenCastles) {
    test(`${what} restarts the game on it`, {skip: (needs && lacks(engine, needs)) || false}, async (t) => {
      fs.writeFileSync(path.join(work, 'dropped.zip'), makeZip(castleEntries(otherCastle)));
      const page = await browser.newPage();
      await page.goto(served.url + 'index.html');
      assertSameFrame(assert, await quietCanvas(page), sampleFrames[0], 'the sample\'s title');
      await Promise.all([page.waitForNavigation(), give(t, page)]);
      assertSameFrame(assert, await quietCanvas(page), otherFrames[0], 'the given castle\'s title');
      const presents = await presentCount(page);
      await page.keyboard.press('Enter');
      assertSameFrame(assert, await quietCanvas(page, presents), otherFrames[1], 'the given castle\'s first view');
      assert.equal(await message(page), '');
      await page.close();
    });
  }

  test('a dropped file that is no castle gives its message and the sample still plays', async (t) => {
    const notes = path.join(work, 'notes.txt');
    fs.writeFileSync(notes, 'Not a castle, just some notes.\n');
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html');
    assertSameFrame(assert, await quietCanvas(page), sampleFrames[0], 'the sample\'s title before the drop');
    await dropOnPage(t, page, notes);
    await page.waitForFunction(() => document.getElementById('message').classList.contains('shown'));
    assert.match(await message(page), /not a zip file/);
    assertSameFrame(assert, await quietCanvas(page), sampleFrames[0], 'the sample\'s title');
    const presents = await presentCount(page);
    await page.keyboard.press('Enter');
    assertSameFrame(assert, await quietCanvas(page, presents), sampleFrames[1], 'the sample\'s first view');
    await page.close();
  });

  for (const [what, build, expected] of hostile) {
    test(`${what} is refused with a message and the sample still plays`, async (t) => {
      const zip = path.join(work, 'hostile.zip');
      fs.writeFileSync(zip, build());
      const page = await browser.newPage();
      await page.goto(served.url + 'index.html');
      await quietCanvas(page);
      await (await page.$('#zip-input')).uploadFile(zip);
      await page.waitForFunction(() => document.getElementById('message').classList.contains('shown'), {timeout: 60000});
      assert.match(await message(page), expected);
      if (lacks(engine, 'devtools')) {
        t.diagnostic(`the page's heap is not measured: ${lacks(engine, 'devtools')}`);
      } else {
        const {JSHeapUsedSize} = await page.metrics();
        assert.ok(JSHeapUsedSize < 300 * 1024 * 1024, `page heap ${JSHeapUsedSize} bytes after the zip`);
      }
      const presents = await presentCount(page);
      await page.keyboard.press('Enter');
      assertSameFrame(assert, await quietCanvas(page, presents), sampleFrames[1], 'the sample\'s first view');
      await page.close();
    });
  }

  test('a zip without game.txt gives the desktop\'s message in the page', async () => {
    const zip = path.join(work, 'nogame.zip');
    fs.writeFileSync(zip, makeZip(castleEntries(sample).filter((entry) => entry.name !== 'game.txt')));
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html');
    await quietCanvas(page);
    await Promise.all([page.waitForNavigation(), (await page.$('#zip-input')).uploadFile(zip)]);
    await page.waitForFunction(() => document.getElementById('message').classList.contains('shown'));
    assert.match(await message(page), /Can't locate game file!/);
    await Promise.all([page.waitForNavigation(), page.click('#sample')]);
    assertSameFrame(assert, await firstView(page), sampleFrames[1], 'the sample\'s first view');
    await page.close();
  });
});
