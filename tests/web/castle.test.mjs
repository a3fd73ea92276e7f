// Castles other than the sample in the browser: by ?castle=, through the file inputs, dropped on the
// page, and hostile zips refused with a message while the sample castle stays playable.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {serveSite} from './site_server.mjs';
import {castleEntries, makeZip} from './zips.mjs';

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
  assert.notDeepEqual(otherFrames[0], sampleFrames[0]);
  assert.notDeepEqual(otherFrames[1], sampleFrames[1]);
  served = await serveSite(site, {
    '/castles/other.zip': makeZip(castleEntries(otherCastle, 'other/')),
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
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

test('a castle zip named by ?castle= is played', async () => {
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html?castle=castles/other.zip');
  assert.deepEqual(await firstView(page), otherFrames[1]);
  assert.equal(await page.evaluate(() => Module.braskTitleShownAt), undefined, 'the sample\'s title was shown first');
  assert.equal(await message(page), '');
  await page.close();
});

test('a castle from another site is refused and the sample is played', async () => {
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html?castle=' + encodeURIComponent('http://example.invalid/c.zip'));
  assert.deepEqual(await firstView(page), sampleFrames[1]);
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
  assert.deepEqual(await firstView(page), otherFrames[1]);
  assert.equal(await page.evaluate(() => Module.braskTitleShownAt), undefined, 'the sample\'s title was shown first');
  // Back to the sample.
  await Promise.all([page.waitForNavigation(), page.click('#sample')]);
  assert.deepEqual(await firstView(page), sampleFrames[1]);
  await page.close();
});

// A drop as the browser makes it from the desktop: drag events carrying file paths, from which
// Chromium builds the page's DataTransfer, with a directory entry for a folder.
async function dropOnPage(page, ...files) {
  const session = await page.createCDPSession();
  const data = {items: [], files, dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', {type, x: 320, y: 240, data});
  }
  await session.detach();
}

const givenCastles = [
  ['a castle folder opened through the folder input',
    async (page) => (await page.$('#folder-input')).uploadFile(otherCastle)],
  ['a castle zip dropped on the page', (page) => dropOnPage(page, path.join(work, 'dropped.zip'))],
  ['a castle folder dropped on the page', (page) => dropOnPage(page, otherCastle)],
  ['a castle\'s game.txt, img and sfx dropped together',
    (page) => dropOnPage(page, ...['game.txt', 'img', 'sfx'].map((name) => path.join(otherCastle, name)))],
];

for (const [what, give] of givenCastles) {
  test(`${what} restarts the game on it`, async () => {
    fs.writeFileSync(path.join(work, 'dropped.zip'), makeZip(castleEntries(otherCastle)));
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html');
    assert.deepEqual(await quietCanvas(page), sampleFrames[0]);
    await Promise.all([page.waitForNavigation(), give(page)]);
    assert.deepEqual(await quietCanvas(page), otherFrames[0], 'the given castle\'s title');
    const presents = await presentCount(page);
    await page.keyboard.press('Enter');
    assert.deepEqual(await quietCanvas(page, presents), otherFrames[1]);
    assert.equal(await message(page), '');
    await page.close();
  });
}

test('a dropped file that is no castle gives its message and the sample still plays', async () => {
  const notes = path.join(work, 'notes.txt');
  fs.writeFileSync(notes, 'Not a castle, just some notes.\n');
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html');
  await quietCanvas(page);
  await dropOnPage(page, notes);
  await page.waitForFunction(() => document.getElementById('message').classList.contains('shown'));
  assert.match(await message(page), /not a zip file/);
  assert.deepEqual(await quietCanvas(page), sampleFrames[0]);
  const presents = await presentCount(page);
  await page.keyboard.press('Enter');
  assert.deepEqual(await quietCanvas(page, presents), sampleFrames[1]);
  await page.close();
});

const zeros = (n) => Buffer.alloc(n);
const hostile = [
  ['a zip bomb whose entry inflates past what it says',
    () => makeZip([{name: 'game.txt', data: zeros(50 << 20), deflate: true, claimedBytes: 1000}]),
    /unpacks to more than the zip says/],
  ['a zip of large entries that together pass the total', () => makeZip(Array.from({length: 9}, (_, i) =>
    ({name: `img/${i}_1_n.bmp`, data: zeros(1000), deflate: true, claimedBytes: 60 << 20}))), /more than 512 MB/],
  ['a ../ name', () => makeZip([{name: '../game.txt', data: Buffer.from('x')}]), /outside its own folder/],
  ['a truncated zip', () => makeZip(castleEntries(sample)).subarray(0, 100000), /not a zip|damaged|cut short/],
  ['a 6 GB claimed entry', () => makeZip([{name: 'img/1_1_n.bmp', data: Buffer.from('x'), deflate: true,
    claimedBytes: 0xFFFFFFFF, claimedPacked: 0xFFFFFFFF}]), /larger than 4 GB/],
];

for (const [what, build, expected] of hostile) {
  test(`${what} is refused with a message and the sample still plays`, async () => {
    const zip = path.join(work, 'hostile.zip');
    fs.writeFileSync(zip, build());
    const page = await browser.newPage();
    await page.goto(served.url + 'index.html');
    await quietCanvas(page);
    await (await page.$('#zip-input')).uploadFile(zip);
    await page.waitForFunction(() => document.getElementById('message').classList.contains('shown'), {timeout: 60000});
    assert.match(await message(page), expected);
    const {JSHeapUsedSize} = await page.metrics();
    assert.ok(JSHeapUsedSize < 300 * 1024 * 1024, `page heap ${JSHeapUsedSize} bytes after the zip`);
    const presents = await presentCount(page);
    await page.keyboard.press('Enter');
    assert.deepEqual(await quietCanvas(page, presents), sampleFrames[1]);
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
  assert.deepEqual(await firstView(page), sampleFrames[1]);
  await page.close();
});
