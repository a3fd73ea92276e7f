// Castle links in Chromium: the sample castle's link is short and plays its committed pictures in a
// fresh profile; the desktop's link and the studio's Share open alike and go back to the desktop by
// brask-tool new --from; long links are warned of and still open; links from strangers give a clear
// message and leave the sample castle playable.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {buildFolder, serveSite} from './site_server.mjs';

const site = process.env.BRASK_WEB_SITE;
const tool = process.env.BRASK_TOOL;
const referenceProgram = process.env.BRASK_WEB_REFERENCE;
const sample = process.env.BRASK_CASTLE;

let browser;
let served;
let work;
let sampleFrames;

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-links-'));
  sampleFrames = referenceFrames(sample, [13]);
  served = await serveSite(site);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

function referenceFrames(dir, keys) {
  const out = fs.mkdtempSync(path.join(work, 'frames-'));
  execFileSync(referenceProgram, [dir, out, ...keys.map(String)], {stdio: 'inherit'});
  return [0, ...keys].map((_, i) => fs.readFileSync(path.join(out, `${i}.rgba`)));
}

// A page in a browser profile of its own, as a stranger who was sent the link opens it.
async function freshPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.closeAll = () => context.close();
  return page;
}

// The title and the first view after Enter, as the canvas shows them.
async function titleAndFirstView(page) {
  const title = await quietCanvas(page);
  const presents = await presentCount(page);
  await page.keyboard.press('Enter');
  return [title, await quietCanvas(page, presents)];
}

function message(page) {
  return page.$eval('#message', (element) => element.classList.contains('shown') ? element.textContent : '');
}

// The page's own link of a castle's texts, made by castle_link.js in a page of the site.
async function pageLink(parts) {
  const page = await browser.newPage();
  await page.goto(served.url + 'studio.html');
  const encoded = Object.fromEntries(Object.entries(parts).map(([k, v]) => [k, Buffer.from(v).toString('base64')]));
  const fragment = await page.evaluate(async (folder, encoded) => {
    const {castleFragment} = await import(`./${folder}/castle_link.js`);
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    return castleFragment({name: bytes(encoded.name), game: bytes(encoded.game), paint: bytes(encoded.paint)});
  }, buildFolder(site), encoded);
  await page.close();
  return 'index.html#' + fragment;
}

function packed(name, game, paint) {
  const parts = [Buffer.from([1])];
  for (const part of [name, game, paint].map((p) => Buffer.from(p))) {
    const head = [];
    let n = part.length;
    do {
      head.push((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
      n >>>= 7;
    } while (n > 0);
    parts.push(Buffer.from(head), part);
  }
  return Buffer.concat(parts);
}
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

describe('castle links in chromium', () => {
  test('the sample castle\'s link is short and plays its committed pictures in a fresh profile', async () => {
    const link = await pageLink({name: 'Castle Brask', game: fs.readFileSync(path.join(sample, 'game.txt')),
      paint: fs.readFileSync(path.join(sample, 'paint.txt'))});
    assert.ok(link.length <= 3000, `${link.length} characters`);
    const page = await freshPage();
    await page.goto(served.url + link);
    const [title, view] = await titleAndFirstView(page);
    assert.ok(title.equals(sampleFrames[0]), 'the title is the committed kestrand.bmp as the game shows it');
    assert.ok(view.equals(sampleFrames[1]), 'the first view is the committed picture as the game shows it');
    assert.equal(await message(page), '');
    await page.closeAll();
  });

  test('the desktop\'s link opens in the page, and the page\'s goes back to the desktop', async () => {
    const dir = path.join(work, 'edited');
    execFileSync(tool, ['new', dir], {stdio: 'ignore'});
    const game = fs.readFileSync(path.join(dir, 'game.txt'), 'latin1').replace('\n1,6,0\n', '\n1,5,0\n');
    fs.writeFileSync(path.join(dir, 'game.txt'), game, 'latin1');
    fs.appendFileSync(path.join(dir, 'paint.txt'), '5,1,w,door\n');
    execFileSync(tool, ['paint', path.join(dir, 'game.txt'), path.join(dir, 'img')], {stdio: 'ignore'});
    const desktop = execFileSync(tool, ['link', dir], {encoding: 'utf8'}).trim();
    const expected = referenceFrames(dir, [13]);
    const page = await freshPage();
    await page.goto(served.url + desktop);
    const frames = await titleAndFirstView(page);
    assert.ok(frames[0].equals(expected[0]) && frames[1].equals(expected[1]), 'the desktop link plays its castle');
    await page.closeAll();

    const link = await pageLink({name: 'edited', game: fs.readFileSync(path.join(dir, 'game.txt')),
      paint: fs.readFileSync(path.join(dir, 'paint.txt'))});
    const back = path.join(work, 'back');
    execFileSync(tool, ['new', back, '--from', link], {stdio: 'ignore'});
    for (const name of ['game.txt', 'paint.txt', 'img/5_1_n.bmp', 'img/kestrand.bmp']) {
      assert.ok(fs.readFileSync(path.join(back, name)).equals(fs.readFileSync(path.join(dir, name))), name);
    }
  });

  test('Share in the studio gives a link that plays the castle; a long one is warned of and still opens', async () => {
    const studio = await browser.newPage();
    await studio.setViewport({width: 1280, height: 900});
    await studio.goto(served.url + 'studio.html');
    await studio.waitForFunction(() => document.body.classList.contains('ready'));
    await studio.$eval('#new-name', (input) => { input.value = 'shared-keep'; });
    await studio.click('#new-castle button');
    await studio.waitForFunction(() => document.getElementById('castle-name').textContent === 'shared-keep');
    await studio.click('#share-button');
    await studio.waitForSelector('#share:not([hidden])');
    const link = await studio.$eval('#share-link', (input) => input.value);
    assert.equal(await studio.$eval('#share-note', (note) => note.classList.contains('warning')), false);
    const dir = path.join(work, 'shared-keep');
    execFileSync(tool, ['new', dir], {stdio: 'ignore'});
    const expected = referenceFrames(dir, [13]);
    let page = await freshPage();
    await page.goto(link);
    const frames = await titleAndFirstView(page);
    assert.ok(frames[0].equals(expected[0]) && frames[1].equals(expected[1]), 'the shared link plays the castle');
    await page.closeAll();

    // Random words in a spot's text do not pack: the link grows past what chat programs keep.
    await studio.click('#editor-game .cm-line:nth-child(12)');
    await studio.keyboard.press('End');
    const words = Array.from({length: 1400}, (_, i) => ((i * 2654435761) >>> 0).toString(36)).join(' ');
    await studio.keyboard.sendCharacter(' ' + words);
    await studio.click('#share-button');
    const long = await studio.$eval('#share-link', (input) => input.value);
    assert.ok(long.length > 8000, `${long.length} characters`);
    assert.equal(await studio.$eval('#share-note', (note) => note.classList.contains('warning')), true);
    assert.match(await studio.$eval('#share-note', (note) => note.textContent), /8000/);
    page = await freshPage();
    await page.goto(long);
    await quietCanvas(page);
    assert.equal(await message(page), '');
    await page.closeAll();
    await studio.close();
  });

  const game = fs.readFileSync(path.join(process.env.BRASK_CASTLE || '.', 'game.txt'));
  const hostile = [
    ['a fragment over 64 KB', () => 'castle=' + 'A'.repeat(70 * 1024), /longer than 64 KB/],
    ['bad base64', () => 'castle=abc*def', /characters a castle link never has/],
    ['a deflate bomb', () => 'castle=' + base64url(zlib.deflateRawSync(Buffer.concat([packed('x', 'y', ''),
      Buffer.alloc(20 << 20)]), {level: 9})), /more than 256 KB/],
    ['parts inflating past 256 KB', () => 'castle=' + base64url(zlib.deflateRawSync(packed('big', game, 'x'.repeat(300000)))),
      /more than 256 KB/],
    ['bytes that do not inflate', () => 'castle=' + base64url(Buffer.from('not deflate at all')), /does not unpack/],
    ['parts that do not fit', () => 'castle=' + base64url(zlib.deflateRawSync(packed('a', game, 'b').subarray(0, 50))),
      /do not fit together/],
    ['a castle the game cannot start', () => 'castle=' + base64url(zlib.deflateRawSync(packed('wall',
      game.toString('latin1').replace('\n2,7,0\n', '\n0,0,0\n'), ''))), /cannot be played: its start \(row 0, column 0/],
  ];
  for (const [what, fragment, expected] of hostile) {
    test(`a link with ${what} is refused and the sample castle plays`, async () => {
      const page = await freshPage();
      await page.goto(served.url + 'index.html#' + fragment());
      const [title, view] = await titleAndFirstView(page);
      assert.match(await message(page), expected);
      assert.match(await message(page), /The sample castle is played instead\.$/);
      assert.ok(title.equals(sampleFrames[0]) && view.equals(sampleFrames[1]), 'the sample castle plays');
      await page.closeAll();
    });
  }
});
