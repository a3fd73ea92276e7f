// The studio page (studio.html) in Chromium: check's warnings as the author types, word for word
// the desktop brask-tool's on the same text; the map and the text agree; the work survives a tab
// that crashes mid-typing, its undo steps too; a new castle is brask-tool new's; the exported zip is
// the desktop's castle, file for file, and plays in the player page.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {serveSite} from './site_server.mjs';
import {readStoredZip} from './zips.mjs';

const site = process.env.BRASK_WEB_SITE;
const tool = process.env.BRASK_TOOL;
const referenceProgram = process.env.BRASK_WEB_REFERENCE;

let browser;
let served;
let work;
const extra = {};

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-studio-'));
  served = await serveSite(site, extra);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

async function openStudio() {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(served.url + 'studio.html');
  await page.waitForFunction(() => document.body.classList.contains('ready'), {timeout: 20000});
  page.errors = errors;
  return page;
}

// A new castle from the studio's form, opened.
async function newCastle(page, name) {
  await page.$eval('#new-name', (input, name) => { input.value = name; }, name);
  await page.click('#new-castle button');
  await page.waitForFunction((name) => document.getElementById('castle-name').textContent === name, {}, name);
}

const editorOf = (file) => `#editor-${file.replace('.txt', '')}`;

// Line `number` of `file` replaced by `text`, typed.
async function typeLine(page, file, number, text) {
  await page.click(`#tab-${file.replace('.txt', '')}`);
  const line = await page.$(`${editorOf(file)} .cm-line:nth-child(${number})`);
  await line.click();
  await page.keyboard.press('End');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Home');
  await page.keyboard.up('Shift');
  await page.keyboard.type(text);
}

function lineText(page, file, number) {
  return page.$eval(`${editorOf(file)} .cm-line:nth-child(${number})`, (line) => line.textContent);
}

// The castle's texts as the page holds them (the one truth the editors show).
function castleTexts(page) {
  return page.evaluate(() => ({game: braskStudio.state.castle.game, paint: braskStudio.state.castle.paint}));
}

// The warnings the page lists, as brask-tool prints them.
function listedWarnings(page) {
  return page.$$eval('#problems button', (buttons) => buttons.map((b) => ({text: b.textContent,
    file: b.dataset.file, line: Number(b.dataset.line)})));
}

// The desktop's warnings on the same texts: brask-tool new's castle of that name with the texts put
// in, painted again (paint's warnings on paint.txt), then checked.
function desktopWarnings(name, texts) {
  const dir = path.join(work, name);
  execFileSync(tool, ['new', dir], {stdio: 'ignore'});
  fs.writeFileSync(path.join(dir, 'game.txt'), texts.game);
  fs.writeFileSync(path.join(dir, 'paint.txt'), texts.paint);
  const painted = spawnSync(tool, ['paint', path.join(dir, 'game.txt'), path.join(dir, 'img')], {encoding: 'utf8'});
  const marks = painted.stderr.split('\n').filter((line) => line.startsWith(dir + '/paint.txt:'))
      .map((line) => line.slice(dir.length + 1));
  const checked = spawnSync(tool, ['check', dir], {encoding: 'utf8'}).stdout.split('\n').filter(Boolean);
  assert.match(checked.at(-1), /walkable cells?, \d+ event spots?, \d+ warnings?$/);
  return [...checked.slice(0, -1), ...marks];
}

// Mistakes an author makes, each typed over one line of the starter castle.
const mistakes = [
  ['a trigger with a capital letter', 'game.txt', 20, '2,1,w,O,creak'],
  ['a spot on a wall', 'game.txt', 11, '0,0,n,_,-'],
  ['a start outside the grid', 'game.txt', 9, '7,6,0'],
  ['a sound no castle has', 'game.txt', 20, '2,1,w,o,crash'],
  ['a facing that is no letter of the four', 'game.txt', 14, '6,1,x,_,-'],
  ['a panel line too long', 'game.txt', 15, 'A brick wall. '.repeat(7)],
  ['a trigger of two letters', 'game.txt', 26, '3,3,e,lx%,trap'],
  ['a mark paint does not know', 'paint.txt', 5, '3,1,w,arrow-up,EXIT'],
  ['a mark on an open side', 'paint.txt', 6, '2,1,n,door'],
];

describe('the studio in chromium', () => {
  test('a starter castle is brask-tool new\'s, listed beside the others', async () => {
    const page = await openStudio();
    await newCastle(page, 'first-keep');
    await newCastle(page, 'sunken-keep');
    const dir = path.join(work, 'sunken-keep');
    execFileSync(tool, ['new', dir], {stdio: 'ignore'});
    const texts = await castleTexts(page);
    assert.equal(texts.game, fs.readFileSync(path.join(dir, 'game.txt'), 'utf8'));
    assert.equal(texts.paint, fs.readFileSync(path.join(dir, 'paint.txt'), 'utf8'));
    assert.match(texts.paint, /^title,SUNKEN KEEP$/m);
    const listed = await page.$$eval('#castles button', (buttons) => buttons.map((b) => b.textContent));
    assert.ok(listed.includes('first-keep') && listed.includes('sunken-keep'), listed.join(', '));
    // The starter has no warning, here as on the desktop.
    assert.deepEqual(await listedWarnings(page), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a mistake typed shows the desktop check\'s message, on its line', async () => {
    const page = await openStudio();
    for (const [i, [what, file, number, text]] of mistakes.entries()) {
      const name = `mistake-${i}`;
      await newCastle(page, name);
      await typeLine(page, file, number, text);
      assert.equal(await lineText(page, file, number), text, what);
      const expected = desktopWarnings(name, await castleTexts(page));
      assert.ok(expected.some((line) => line.startsWith(`${file}:${number}: warning: `)),
        `${what}: the desktop warns on ${file}:${number} (${expected.join(' | ')})`);
      const listed = await listedWarnings(page);
      assert.deepEqual(listed.map((w) => w.text), expected, what);
      // Marked on its line in its editor.
      const marked = await page.$eval(`${editorOf(file)} .cm-line:nth-child(${number})`,
        (line) => line.querySelector('.cm-lintRange-warning') !== null);
      assert.ok(marked, `${what}: line ${number} of ${file} is marked`);
      // A click on the warning goes to its line.
      await page.click(`#tab-${file === 'game.txt' ? 'paint' : 'game'}`);
      const at = listed.findIndex((w) => w.file === file && w.line === number);
      await page.click(`#problems li:nth-child(${at + 1}) button`);
      const active = await page.$eval(`${editorOf(file)} .cm-activeLine`, (line) => line.textContent);
      assert.equal(active, text, `${what}: the click went to its line`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the map and the text agree, whichever is changed', async () => {
    const page = await openStudio();
    await newCastle(page, 'map-keep');
    const cell = (x, y) => `#map .cell[data-x="${x}"][data-y="${y}"]`;
    const look = (x, y) => page.$eval(cell(x, y), (c) => c.dataset.look);
    assert.equal(await lineText(page, 'game.txt', 6), '0,1,0,0,0,0');
    assert.equal(await look(3, 5), 'wall');
    await page.click(cell(3, 5));
    assert.equal(await lineText(page, 'game.txt', 6), '0,1,0,1,0,0');
    assert.equal(await look(3, 5), 'stone');
    await page.click(cell(3, 5));
    assert.equal(await lineText(page, 'game.txt', 6), '0,1,0,2,0,0');
    assert.equal(await look(3, 5), 'brick');
    // Typed into the text, drawn on the map; spaces instead of commas read the same.
    await typeLine(page, 'game.txt', 6, '0 1 0 4 0 3');
    assert.equal(await look(3, 5), 'wood');
    assert.equal(await look(5, 5), 'moss');
    await page.click(cell(5, 5));
    assert.equal(await lineText(page, 'game.txt', 6), '0 1 0 4 0 4');
    // The start and a spot go to their lines.
    await page.click(`${cell(1, 6)} [data-mark=spot]`);
    assert.equal(await page.$eval('#editor-game .cm-activeLine', (l) => l.textContent), '6,1,n,_,-');
    await page.click(`${cell(1, 6)} [data-mark=start]`);
    assert.equal(await page.$eval('#editor-game .cm-activeLine', (l) => l.textContent), '1,6,0');
    // Undo takes the map's changes back one by one.
    await page.click('#undo');
    assert.equal(await lineText(page, 'game.txt', 6), '0 1 0 4 0 3');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a tab that crashes mid-typing reopens with the work and its undo steps', async () => {
    let page = await openStudio();
    await newCastle(page, 'crash-keep');
    const starter = await castleTexts(page);
    const line = await lineText(page, 'game.txt', 12);
    await page.click('#editor-game .cm-line:nth-child(12)');
    await page.keyboard.press('End');
    await page.keyboard.type(' Kept.');
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await page.keyboard.type(' Maybe');
    const session = await page.createCDPSession();
    await Promise.race([session.send('Page.crash').catch(() => {}),
      new Promise((resolve) => setTimeout(resolve, 2000))]);
    await page.close().catch(() => {});

    page = await openStudio();
    assert.equal(await page.$eval('#castle-name', (e) => e.textContent), 'crash-keep');
    const reopened = await lineText(page, 'game.txt', 12);
    assert.ok(reopened.startsWith(line + ' Kept.'), reopened);
    // Every step back to the starter, and forward again.
    while (!(await page.$eval('#undo', (b) => b.disabled))) await page.click('#undo');
    assert.deepEqual(await castleTexts(page), starter);
    await page.click('#redo');
    assert.ok((await lineText(page, 'game.txt', 12)).startsWith(line + ' Kept.'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the exported zip is the desktop\'s castle and plays in the page', async () => {
    const page = await openStudio();
    await newCastle(page, 'export-keep');
    const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.click('#export');
    const zipFile = path.join(downloads, 'export-keep.zip');
    for (let waited = 0; !fs.existsSync(zipFile); waited += 100) {
      if (waited > 20000) throw new Error('no zip was downloaded');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const zip = fs.readFileSync(zipFile);
    const entries = readStoredZip(zip);
    const dir = path.join(work, 'export-keep');
    execFileSync(tool, ['new', dir], {stdio: 'ignore'});
    const desktop = fs.readdirSync(dir, {recursive: true}).filter((name) => fs.statSync(path.join(dir, name)).isFile());
    assert.deepEqual([...entries.keys()].sort(), desktop.sort());
    for (const name of desktop) assert.ok(entries.get(name).equals(fs.readFileSync(path.join(dir, name))), name);
    await page.close();

    // The player page plays it: its title and first view are the desktop game's.
    extra['/castles/export-keep.zip'] = zip;
    const player = await browser.newPage();
    await player.goto(served.url + 'index.html?castle=castles/export-keep.zip');
    const title = await quietCanvas(player);
    const presents = await presentCount(player);
    await player.keyboard.press('Enter');
    const view = await quietCanvas(player, presents);
    const frames = fs.mkdtempSync(path.join(work, 'frames-'));
    execFileSync(referenceProgram, [dir, frames, '13'], {stdio: 'inherit'});
    assert.ok(title.equals(fs.readFileSync(path.join(frames, '0.rgba'))), 'the title is the desktop\'s');
    assert.ok(view.equals(fs.readFileSync(path.join(frames, '1.rgba'))), 'the first view is the desktop\'s');
    await player.close();
  });
});
