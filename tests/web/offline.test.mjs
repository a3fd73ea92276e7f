// Offline and installed: after a first visit the page's service worker holds the build, so a reload
// with the network cut plays (a castle opened by a link too); the page is installable (manifest,
// icons); and a new build on the server is fetched behind the old one, offered ("A new version is
// ready"), and taken on the player's word, without a page of one build ever asking for a file of
// the other.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {buildFolder, serveSite} from './site_server.mjs';
import {castleEntries, makeZip} from './zips.mjs';

const site = process.env.BRASK_WEB_SITE;
const sample = process.env.BRASK_CASTLE;

let browser;
let served;
let root;  // what the server serves: a copy of a build, swapped for another in the update test
let builds;

// A second build: the same files under another hash, as the next release would be.
function secondBuild(first, into) {
  const hash = buildFolder(first);
  const next = [...hash].reverse().join('') === hash ? 'f' + hash.slice(1) : [...hash].reverse().join('');
  fs.cpSync(first, into, {recursive: true});
  fs.renameSync(path.join(into, hash), path.join(into, next));
  for (const name of ['index.html', 'studio.html', 'sw.js']) {
    const file = path.join(into, name);
    fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replaceAll(hash, next));
  }
  return next;
}

function serve(build) {
  fs.rmSync(root, {recursive: true, force: true});
  fs.cpSync(build, root, {recursive: true});
}

before(async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-builds-'));
  root = path.join(scratch, 'served');
  builds = {scratch, first: site, second: path.join(scratch, 'second')};
  builds.firstHash = buildFolder(site);
  builds.secondHash = secondBuild(site, builds.second);
  serve(builds.first);
  served = await serveSite(root, {'/castles/sample.zip': makeZip(castleEntries(sample)),
    '/other.html': '<!DOCTYPE html><title>Other</title><p>Another page</p>'});
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
  if (builds) fs.rmSync(builds.scratch, {recursive: true, force: true});
});

// A page in a context of its own (its own service workers and caches), once its service worker
// holds the build and controls the page.
async function firstVisit(context, query = '') {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(served.url + 'index.html' + query);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 20000});
  await quietCanvas(page);
  return {page, problems};
}

async function press(page, key) {
  const presents = await presentCount(page);
  await page.keyboard.press(key);
  return quietCanvas(page, presents, 300);
}

// The site's files the page itself asked for (not the service worker): their paths.
function filesAsked(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname));
}

test('the page installs: a manifest with the title picture\'s icons at 192 and 512 pixels', async () => {
  // The browser's own context: chromium installs nothing from an incognito one.
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html');
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const response = await fetch(link.href);
    const data = await response.json();
    const icons = [];
    for (const icon of data.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href);
      await image.decode();
      icons.push({sizes: icon.sizes, width: image.naturalWidth, height: image.naturalHeight});
    }
    return {name: data.name, display: data.display, start: data.start_url, icons};
  });
  assert.equal(manifest.name, 'Castle Brask');
  assert.ok(['standalone', 'fullscreen'].includes(manifest.display));
  assert.deepEqual(manifest.icons, [{sizes: '192x192', width: 192, height: 192}, {sizes: '512x512', width: 512, height: 512}]);
  // What chromium itself makes of it: no installability errors.
  const client = await page.createCDPSession();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 20000});
  const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  await page.close();
});

test('with the network cut after a first visit, a reload plays; a castle opened by a link too', async () => {
  const context = await browser.createBrowserContext();
  for (const query of ['', '?castle=castles/sample.zip']) {
    const {page, problems} = await firstVisit(context, query);
    await page.setOfflineMode(true);
    await page.reload();
    const title = await quietCanvas(page);
    const inside = await press(page, 'Enter');
    const turned = await press(page, 'ArrowLeft');
    assert.ok(!title.equals(inside) && !inside.equals(turned), `${query || 'the sample'}: the game did not play offline`);
    assert.equal(await page.$eval('#message', (m) => m.classList.contains('shown')), false,
      `${query}: ${await page.$eval('#message', (m) => m.textContent)}`);
    assert.deepEqual(problems, []);
    await page.setOfflineMode(false);
    // Another page of the site is that page, not the game's.
    await page.goto(served.url + 'other.html');
    assert.equal(await page.evaluate(() => document.body.textContent.trim()), 'Another page');
    await page.close();
  }
  await context.close();
});

test('a new build is offered while the old one plays on, and taken on the player\'s word; neither asks for the other\'s files', async () => {
  const context = await browser.createBrowserContext();
  serve(builds.first);
  try {
    const {page, problems} = await firstVisit(context);
    await press(page, 'Enter');
    serve(builds.second);  // the old build's files are gone from the server, as after a release
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => !document.getElementById('update').hidden, {timeout: 20000});
    assert.match(await page.$eval('#update', (n) => n.textContent), /A new version is ready/);
    // The old build plays on meanwhile.
    const before = await press(page, 'ArrowLeft');
    const after = await press(page, 'ArrowRight');
    assert.ok(!before.equals(after));
    const oldFiles = await filesAsked(page);
    assert.ok(oldFiles.some((file) => file.startsWith(`/${builds.firstHash}/`)));
    assert.ok(!oldFiles.some((file) => file.includes(builds.secondHash)), oldFiles.join(' '));

    await Promise.all([page.waitForNavigation(), page.click('#update-reload')]);
    await quietCanvas(page);
    await press(page, 'Enter');
    const newFiles = await filesAsked(page);
    assert.ok(newFiles.some((file) => file.startsWith(`/${builds.secondHash}/`)), newFiles.join(' '));
    assert.ok(!newFiles.some((file) => file.includes(builds.firstHash)), newFiles.join(' '));
    assert.equal(await page.$eval('#update', (n) => n.hidden), true);
    // The old build's cache is gone; the new one's is all there is.
    const caches = await page.evaluate(() => caches.keys());
    assert.deepEqual(caches.filter((name) => name.startsWith('brask-build-')), [`brask-build-${builds.secondHash}`]);
    assert.deepEqual(problems, []);
  } finally {
    serve(builds.first);
    await context.close();
  }
});
