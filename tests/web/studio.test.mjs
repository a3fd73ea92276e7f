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
import {hostileZips, readStoredZip} from './zips.mjs';

const site = process.env.BRASK_WEB_SITE;
const tool = process.env.BRASK_TOOL;
const referenceProgram = process.env.BRASK_WEB_REFERENCE;
const sample = process.env.BRASK_CASTLE;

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

// The desktop game's frames for `keys` (X11 key codes) in a castle folder: the title first.
function referenceFrames(dir, keys) {
  const out = fs.mkdtempSync(path.join(work, 'frames-'));
  execFileSync(referenceProgram, [dir, out, ...keys.map(String)], {stdio: 'inherit'});
  return [0, ...keys].map((_, i) => fs.readFileSync(path.join(out, `${i}.rgba`)));
}

// The live view's pixels (RGBA, as getImageData gives them), once it has followed the last change.
async function viewPixels(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const base64 = await page.$eval('#view', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// A 24-bit BMP of `width` x `height` in one colour, with a band of another across its top.
function twoColourBmp(width, height, [r, g, b], band) {
  const rowBytes = Math.ceil(width * 3 / 4) * 4;
  const file = Buffer.alloc(54 + rowBytes * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y) {
    const [rr, gg, bb] = y < height / 4 ? band : [r, g, b];
    for (let x = 0; x < width; ++x) file.set([bb, gg, rr], 54 + (height - 1 - y) * rowBytes + x * 3);
  }
  return file;
}

async function downloadZip(page, name) {
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.click('#export');
  const zipFile = path.join(downloads, name + '.zip');
  for (let waited = 0; !fs.existsSync(zipFile); waited += 100) {
    if (waited > 20000) throw new Error('no zip was downloaded');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await session.detach();
  return fs.readFileSync(zipFile);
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

  test('an own sound is named in the list, quiets check, and goes into the zip', async () => {
    const page = await openStudio();
    await newCastle(page, 'gong-keep');
    await typeLine(page, 'game.txt', 20, '2,1,w,o,gong');
    assert.deepEqual((await listedWarnings(page)).map((w) => w.text),
      ['game.txt:20: warning: sound "gong" names no file in sfx/ (sfx/gong.ogg)']);
    const gong = path.join(work, 'Gong.ogg');
    fs.copyFileSync(path.join(process.env.BRASK_CASTLE, 'sfx', 'creak.ogg'), gong);
    await (await page.$('#sound-input')).uploadFile(gong);
    await page.waitForSelector('#sounds [data-sound="gong"]');
    assert.deepEqual(await listedWarnings(page), []);
    // A click on a name writes it at the cursor.
    await page.click('#editor-game .cm-line:nth-child(26)');
    await page.keyboard.press('End');
    await page.keyboard.down('Shift');
    for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowLeft');
    await page.keyboard.up('Shift');
    await page.click('#sounds [data-sound="splash"]');
    assert.equal(await lineText(page, 'game.txt', 26), '3,3,e,l%,splash');
    const entries = readStoredZip(await downloadZip(page, 'gong-keep'));
    assert.ok(entries.get('sfx/gong.ogg').equals(fs.readFileSync(gong)));
    assert.ok(entries.has('sfx/splash.ogg'));
    await page.click('#share-button');
    assert.match(await page.$eval('#status', (s) => s.textContent), /files of its own \(sfx\/gong\.ogg\)/);
    await page.close();
  });

  test('a write the browser refuses is said, and the work stays on screen with the zip offered', async () => {
    // A browser whose storage for the site is full: a profile of its own, its quota made one byte
    // before the page opens.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const session = await page.createCDPSession();
    const origin = served.url.replace(/\/$/, '');
    await session.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: 1});
    await page.goto(served.url + 'studio.html');
    await page.waitForFunction(() => document.body.classList.contains('ready'), {timeout: 20000});
    await newCastle(page, 'full-keep');
    const line = 'A wall with a long story written on it, too long for a full disk.';
    await typeLine(page, 'game.txt', 15, line);
    await page.waitForFunction(() => document.getElementById('saved').textContent === 'Not saved', {timeout: 5000});
    assert.match(await page.$eval('#status', (s) => s.textContent), /not saved in this browser.*export a zip/s);
    assert.equal(await page.$eval('#status button', (b) => b.textContent), 'Export zip');
    assert.equal(await lineText(page, 'game.txt', 15), line);
    assert.equal(await page.$eval('#castle-name', (e) => e.textContent), 'full-keep');
    await session.send('Storage.overrideQuotaForOrigin', {origin});
    await context.close();
  });

  test('the exported zip is the desktop\'s castle and plays in the page', async () => {
    const page = await openStudio();
    await newCastle(page, 'export-keep');
    const zip = await downloadZip(page, 'export-keep');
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
    const [desktopTitle, desktopView] = referenceFrames(dir, [13]);
    assert.ok(title.equals(desktopTitle), 'the title is the desktop\'s');
    assert.ok(view.equals(desktopView), 'the first view is the desktop\'s');
    await player.close();
  });

  test('the live view is the desktop game\'s frame, as the text changes', async () => {
    const page = await openStudio();
    await newCastle(page, 'view-keep');
    const dir = path.join(work, 'view-keep');
    execFileSync(tool, ['new', dir], {stdio: 'ignore'});
    // At the start, then a step on, as the game draws them after Enter and Up.
    const [, atStart, stepped] = referenceFrames(dir, [13, 257]);
    assert.ok((await viewPixels(page)).equals(atStart), 'the start\'s view');
    await page.click('#view-ArrowUp');
    assert.ok((await viewPixels(page)).equals(stepped), 'a step on');
    // A spot's text changed and a door painted at the start, typed: the view follows the text.
    await page.click('#view-ArrowDown');
    await typeLine(page, 'game.txt', 12, 'A new first line.^And a second.');
    await typeLine(page, 'paint.txt', 6, '5,1,w,door');
    const texts = await castleTexts(page);
    fs.writeFileSync(path.join(dir, 'game.txt'), texts.game);
    fs.writeFileSync(path.join(dir, 'paint.txt'), texts.paint);
    execFileSync(tool, ['paint', path.join(dir, 'game.txt'), path.join(dir, 'img')], {stdio: 'ignore'});
    const [, changedStart] = referenceFrames(dir, [13]);
    assert.ok(!changedStart.equals(atStart), 'the change shows in the desktop game');
    assert.ok((await viewPixels(page)).equals(changedStart), 'the changed start\'s view');
    await page.close();
  });

  test('Play from here starts at the chosen view, and Escape returns to the editor', async () => {
    const page = await openStudio();
    await newCastle(page, 'play-keep');
    await page.click('#view-ArrowUp');
    await page.click('#view-ArrowUp');
    assert.match(await page.$eval('#view-where', (e) => e.textContent), /^Row 4, column 1, facing north/);
    const chosen = await viewPixels(page);
    await page.click('#editor-game .cm-line:nth-child(20)');
    await page.click('#play-here');
    const frame = await (await page.waitForSelector('#play-frame')).contentFrame();
    await frame.waitForFunction(() => typeof Module === 'object' && Module.braskPresents > 0, {timeout: 20000});
    const presents = await frame.evaluate(() => Module.braskPresents);
    await page.keyboard.press('Enter');
    await frame.waitForFunction((n) => Module.braskPresents > n, {timeout: 20000}, presents);
    await new Promise((resolve) => setTimeout(resolve, 600));
    const played = Buffer.from(await frame.$eval('#screen', (canvas) => {
      const data = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(text);
    }), 'base64');
    assert.ok(played.equals(chosen), 'the game\'s first frame is the chosen view');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#play-overlay', {hidden: true, timeout: 10000});
    // The castle's own start is as it was; the editor has the keys again, on the line it had.
    assert.equal(await lineText(page, 'game.txt', 9), '1,6,0');
    assert.ok(await page.evaluate(() => document.activeElement.closest('#editor-game') !== null));
    assert.equal(await page.$eval('#editor-game .cm-activeLine', (l) => l.textContent), '2,1,w,o,creak');
    await page.close();
  });

  test('an own picture becomes the view, goes into the zip as it is, and is never painted over', async () => {
    const page = await openStudio();
    await newCastle(page, 'own-keep');
    const picture = path.join(work, 'own.bmp');
    fs.writeFileSync(picture, twoColourBmp(320, 240, [200, 40, 30], [20, 200, 60]));
    await page.select('#fit', 'scale');
    await (await page.$('#own-input')).uploadFile(picture);
    await page.waitForFunction(() => !document.getElementById('own-remove').hidden);
    const pixel = (pixels, x, y) => [...pixels.subarray((y * 640 + x) * 4, (y * 640 + x) * 4 + 3)];
    const shown = await viewPixels(page);
    assert.deepEqual(pixel(shown, 320, 300), [200, 40, 30]);
    assert.deepEqual(pixel(shown, 320, 100), [20, 200, 60]);
    // A change that paint would show there: the picture stays the author's.
    await typeLine(page, 'paint.txt', 6, '5,1,w,door');
    const entries = readStoredZip(await downloadZip(page, 'own-keep'));
    const own = entries.get('img/6_1_n.bmp');
    assert.equal(own.readUInt16LE(28), 24);
    assert.deepEqual([own.readInt32LE(18), own.readInt32LE(22)], [640, 480]);
    assert.deepEqual([...own.subarray(54, 57)], [30, 40, 200], 'the bottom row, blue green red');
    assert.doesNotMatch(entries.get('img/painted.txt').toString('latin1'), / 6_1_n\.bmp$/m);
    assert.match(entries.get('img/painted.txt').toString('latin1'), / 6_1_s\.bmp$/m);
    assert.deepEqual(pixel(await viewPixels(page), 320, 300), [200, 40, 30]);
    // A link holds texts only: Share says what keeps this castle from one.
    await page.click('#share-button');
    assert.match(await page.$eval('#status', (s) => s.textContent), /files of its own \(img\/6_1_n\.bmp\)/);
    assert.equal(await page.$eval('#share', (box) => box.hidden), true);
    await page.close();
  });

  test('a zip or a folder opened becomes a castle with its own files kept; a hostile zip changes nothing', async () => {
    const page = await openStudio();
    await newCastle(page, 'opened-keep');
    const picture = path.join(work, 'opened.bmp');
    fs.writeFileSync(picture, twoColourBmp(640, 480, [30, 60, 200], [200, 200, 20]));
    await (await page.$('#own-input')).uploadFile(picture);
    await page.waitForFunction(() => !document.getElementById('own-remove').hidden);
    const ownView = await viewPixels(page);
    const exported = path.join(work, 'opened-keep.zip');
    fs.writeFileSync(exported, await downloadZip(page, 'opened-keep'));
    const made = await castleTexts(page);
    const castleIds = () => page.$$eval('#castles button', (buttons) => buttons.map((b) => b.dataset.id).sort());
    const opened = [
      ['the studio\'s own exported zip', '#zip-input', exported, made, ['img/6_1_n.bmp']],
      ['the sample castle\'s folder', '#folder-input', sample,
        {game: fs.readFileSync(path.join(sample, 'game.txt'), 'utf8'),
          paint: fs.readFileSync(path.join(sample, 'paint.txt'), 'utf8')}, []],
    ];
    const openedIds = [];
    for (const [what, input, file, texts, own] of opened) {
      const before = await castleIds(page);
      const id = await page.evaluate(() => braskStudio.state.castle.id);
      await (await page.$(input)).uploadFile(file);
      await page.waitForFunction((id) => braskStudio.state.castle.id !== id, {timeout: 30000}, id);
      assert.deepEqual(await castleTexts(page), texts, what);
      assert.deepEqual(await page.evaluate(() => braskStudio.state.own.map(([name]) => name).sort()), own, what);
      // Listed beside the others, and kept: it is the castle the studio reopens.
      await page.waitForFunction((n) => document.querySelectorAll('#castles button').length === n, {}, before.length + 1);
      const added = (await castleIds(page)).filter((id) => !before.includes(id));
      assert.deepEqual(added, [await page.evaluate(() => braskStudio.state.castle.id)], what);
      openedIds.push(added[0]);
      assert.match(await page.$eval('#status', (s) => s.textContent), / is open/, what);
    }
    // The zip's castle chosen again shows its own picture in the live view, also once the studio is
    // opened anew.
    const [zipCastle] = openedIds;
    await page.click(`#castles button[data-id="${zipCastle}"]`);
    await page.waitForFunction((id) => braskStudio.state.castle.id === id, {}, zipCastle);
    assert.ok((await viewPixels(page)).equals(ownView), 'the own picture is the view');
    const reopened = await openStudio();
    assert.deepEqual(await castleTexts(reopened), made);
    assert.ok((await viewPixels(reopened)).equals(ownView), 'the own picture is the view after a reload');
    await reopened.close();

    for (const [what, build, expected] of hostileZips(sample)) {
      const before = await castleIds(page);
      const current = await castleTexts(page);
      const zip = path.join(work, 'hostile.zip');
      fs.writeFileSync(zip, build());
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await (await page.$('#zip-input')).uploadFile(zip);
      await page.waitForFunction(() => !/^(|Opening the castle…)$/.test(document.getElementById('status').textContent),
        {timeout: 60000});
      assert.match(await page.$eval('#status', (s) => s.textContent), expected, what);
      assert.deepEqual(await castleIds(page), before, `${what}: the castle list is unchanged`);
      assert.deepEqual(await castleTexts(page), current, `${what}: the open castle is unchanged`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('an own picture is one undo step: undo paints the view again, redo brings it back, also after a reload', async () => {
    let page = await openStudio();
    await newCastle(page, 'undo-keep');
    const texts = await castleTexts(page);
    const painted = await viewPixels(page);
    const picture = path.join(work, 'undo.bmp');
    fs.writeFileSync(picture, twoColourBmp(640, 480, [120, 20, 140], [240, 240, 240]));
    await (await page.$('#own-input')).uploadFile(picture);
    await page.waitForFunction(() => !document.getElementById('own-remove').hidden);
    const own = await viewPixels(page);
    assert.ok(!own.equals(painted));
    // As the page shows it: the view, what it says of the view, the castle's own files and its texts.
    const shown = async () => ({
      view: await viewPixels(page),
      where: await page.$eval('#view-where', (e) => e.textContent),
      own: await page.evaluate(() => braskStudio.state.own.map(([name]) => name)),
      texts: await castleTexts(page),
    });
    const steps = [
      ['undo', '#undo', painted, []],
      ['redo', '#redo', own, ['img/6_1_n.bmp']],
      ['undo after a reload', '#undo', painted, []],
      ['redo after a reload', '#redo', own, ['img/6_1_n.bmp']],
    ];
    for (const [what, button, view, files] of steps) {
      if (what === 'undo after a reload') {
        // Saved within a second (the saver writes a quarter second after the last change).
        await new Promise((resolve) => setTimeout(resolve, 1000));
        await page.close();
        page = await openStudio();
        assert.ok((await viewPixels(page)).equals(own), 'the own picture is kept across the reload');
      }
      await page.click(button);
      const now = await shown();
      assert.ok(now.view.equals(view), `${what}: the view`);
      assert.equal(now.where.endsWith(': your own picture'), files.length > 0, `${what}: ${now.where}`);
      assert.deepEqual(now.own, files, what);
      assert.deepEqual(now.texts, texts, `${what}: the texts are as they were`);
    }
    // The picture's step is the last: one more undo takes the castle to its first state, with nothing
    // left to undo.
    assert.equal(await page.$eval('#undo', (b) => b.disabled), false);
    await page.click('#undo');
    assert.equal(await page.$eval('#undo', (b) => b.disabled), true);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
