// The page for a screen reader, read through chromium's accessibility tree: the canvas is a
// labelled picture, the panel's words are in a polite live region as the game shows them (the
// title, the welcome, a spot's text from the castle, the game-over picture), and every button can be
// reached with Tab and used with the keyboard.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {serveSite} from './site_server.mjs';

const site = process.env.BRASK_WEB_SITE;
const castle = process.env.BRASK_CASTLE;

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

// The text of the castle's spot at ROW,COLUMN,FACING,TRIGGER, as game.txt holds it ("^" between lines).
function spotText(record) {
  const lines = fs.readFileSync(path.join(castle, 'game.txt'), 'latin1').split(/\r?\n/);
  const at = lines.findIndex((line) => line.startsWith(record + ','));
  assert.ok(at >= 0, `game.txt has the spot ${record}`);
  return lines[at + 1];
}

// The live region (#screen-words) as the accessibility tree has it: its role, politeness and words.
async function regionWords(page) {
  const client = await page.createCDPSession();
  const {node} = await client.send('DOM.getDocument').then(({root}) =>
    client.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#screen-words'}))
    .then(({nodeId}) => client.send('DOM.describeNode', {nodeId}));
  const {nodes} = await client.send('Accessibility.getPartialAXTree', {backendNodeId: node.backendNodeId, fetchRelatives: false});
  const all = (await client.send('Accessibility.getFullAXTree')).nodes;
  await client.detach();
  const region = nodes[0];
  const texts = [];
  const walkTree = (id) => {
    for (const child of all.filter((n) => n.parentId === id)) {
      if (child.role?.value === 'StaticText') texts.push(child.name.value);
      walkTree(child.nodeId);
    }
  };
  walkTree(region.nodeId);
  const property = (name) => region.properties?.find((p) => p.name === name)?.value.value;
  return {role: region.role.value, live: property('live'), atomic: property('atomic'), text: texts.join('')};
}

// Words as a screen reader takes them: the panel's line breaks ("^", a line break in the region)
// are pauses, like any other space.
const spoken = (text) => text.replace(/[\s^]+/g, ' ').trim();

async function press(page, key) {
  const presents = await presentCount(page);
  await page.keyboard.press(key);
  await quietCanvas(page, presents, 300);
}

test('the live region holds the panel\'s words as the game shows them, from the title to game over', async () => {
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html');
  await quietCanvas(page);
  const title = await regionWords(page);
  assert.equal(title.role, 'status');
  assert.equal(title.live, 'polite');
  assert.match(title.text, /title/i);
  // The gate's own words (two lines on the panel: a line break, read as a pause).
  await press(page, 'Enter');
  assert.equal(spoken((await regionWords(page)).text), spoken(spotText('7,2,n,_')));
  // A step to a place with no words of the castle's: the game's welcome.
  await press(page, 'ArrowUp');
  assert.match((await regionWords(page)).text, /^Welcome to Castle Brask\./);
  // To the well, and a pebble dropped: the castle's own words for that spot.
  for (const key of ['ArrowLeft', 'ArrowUp', 'ArrowUp', 'd']) await press(page, key);
  assert.equal(spoken((await regionWords(page)).text), spoken(spotText('6,0,w,d')));
  await press(page, 'ArrowLeft');
  await press(page, 'o');
  assert.equal(spoken((await regionWords(page)).text), spoken(spotText('6,0,s,o')));
  // The troll's door: fatal, and said so.
  await page.close();
  const fatal = await browser.newPage();
  await fatal.goto(served.url + 'index.html');
  await quietCanvas(fatal);
  for (const key of ['Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'o']) {
    await press(fatal, key);
  }
  assert.match((await regionWords(fatal)).text, /^Game over\./);
  await fatal.close();
});

test('the canvas is a labelled picture, and every button is reached with Tab and works from the keyboard', async () => {
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html');
  await quietCanvas(page);
  const snapshot = await page.accessibility.snapshot({interestingOnly: true});
  const flat = [];
  const flatten = (node) => { flat.push(node); (node.children || []).forEach(flatten); };
  flatten(snapshot);
  const picture = flat.find((node) => node.role === 'img' || node.role === 'image');
  assert.ok(picture, 'the canvas is in the tree as a picture');
  assert.match(picture.name, /picture/i);
  // Every shown button is in the Tab order, in the page's order.
  const shown = await page.$$eval('button', (buttons) => buttons.filter((b) => b.getClientRects().length > 0)
      .map((b) => b.id || b.textContent.trim()));
  const reached = [];
  for (let i = 0; i < shown.length + 2; ++i) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => document.activeElement?.tagName === 'BUTTON' &&
        (document.activeElement.id || document.activeElement.textContent.trim()));
    if (focused && !reached.includes(focused)) reached.push(focused);
  }
  assert.deepEqual(reached, shown);
  // And works: the full-screen button with Enter, from the keyboard alone.
  await page.focus('#fullscreen');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 3000});
  await page.evaluate(() => document.exitFullscreen());
  await page.close();
});
