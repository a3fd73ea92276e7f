// Sound in the browser, heard by tapping what the page connects to its audio output: an
// AnalyserNode beside every connection to an AudioContext's destination. Silence until the first
// key (browsers start audio on a gesture: the context is suspended until the page resumes it), then
// the tune; in a castle without its tune, silence
// while walking and the event's sound at its event. In each browser engine (BRASK_WEB_ENGINES).
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {enginesToTest, lacks, launchEngine, presentCount, quietCanvas, suspendAudioUntilGesture} from './browser.mjs';
import {serveSite} from './site_server.mjs';
import {castleEntries, makeZip} from './zips.mjs';

const site = process.env.BRASK_WEB_SITE;
const sample = process.env.BRASK_CASTLE;

let browser;
let served;

before(async () => {
  const silent = castleEntries(sample).filter((entry) => !entry.name.endsWith('.mo3'));
  served = await serveSite(site, {'/castles/no-tune.zip': makeZip(silent)});
});

after(() => served?.server.close());

async function tappedPage(query = '') {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(suspendAudioUntilGesture);
  await page.evaluateOnNewDocument(() => {
    // The page asks for sound to start: seen whether or not the engine can give it.
    window.audioResumes = 0;
    const resume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function (...args) {
      ++window.audioResumes;
      return resume.apply(this, args);
    };
    const connect = AudioNode.prototype.connect;
    window.audioTaps = [];
    AudioNode.prototype.connect = function (target, ...rest) {
      if (target instanceof AudioDestinationNode) {
        const analyser = target.context.createAnalyser();
        analyser.fftSize = 2048;
        connect.call(this, analyser);
        window.audioTaps.push(analyser);
      }
      return connect.call(this, target, ...rest);
    };
  });
  await page.goto(served.url + 'index.html' + query);
  await quietCanvas(page);
  return page;
}

// The loudest RMS level the taps hear over `ms` milliseconds, sampled every 20 ms.
function loudness(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    let loudest = 0;
    const samples = new Float32Array(2048);
    const started = performance.now();
    const timer = setInterval(() => {
      for (const tap of window.audioTaps) {
        tap.getFloatTimeDomainData(samples);
        let sum = 0;
        for (const v of samples) sum += v * v;
        loudest = Math.max(loudest, Math.sqrt(sum / samples.length));
      }
      if (performance.now() - started >= ms) {
        clearInterval(timer);
        resolve(loudest);
      }
    }, 20);
  }), ms);
}

async function press(page, key) {
  const presents = await presentCount(page);
  await page.keyboard.press(key);
  await quietCanvas(page, presents, 200);
}

for (const engine of enginesToTest()) describe(engine, () => {
  before(async () => { browser = await launchEngine(engine); });
  after(() => browser?.close());

  test('the tune plays from the first key on, not before', async (t) => {
    const page = await tappedPage();
    assert.ok((await page.evaluate(() => window.audioTaps.length)) >= 1, 'the game connects to an audio output');
    assert.ok((await loudness(page, 500)) < 1e-4, 'silent before any key');
    assert.equal(await page.evaluate(() => window.audioResumes), 0, 'sound asked for before any key');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.audioResumes > 0);
    if (lacks(engine, 'sound')) {
      await page.close();
      t.skip(`sound asked for on the first key, not heard: ${lacks(engine, 'sound')}`);
      return;
    }
    assert.ok((await loudness(page, 1500)) > 0.01, 'the tune is heard after the first key');
    await page.close();
  });

  test('an event sound is heard at its event', async (t) => {
    const page = await tappedPage('?castle=castles/no-tune.zip');
    // Through the gate yard to the cellar door, whose key opens it with a creak.
    for (const key of ['Enter', 'ArrowUp', 'ArrowLeft', 'ArrowUp', 'ArrowUp', 'ArrowLeft']) await press(page, key);
    if (lacks(engine, 'sound')) {
      await page.close();
      t.skip(`not heard: ${lacks(engine, 'sound')}`);
      return;
    }
    assert.ok((await loudness(page, 500)) < 1e-4, 'silent without a tune');
    await page.keyboard.press('o');
    assert.ok((await loudness(page, 1500)) > 0.01, 'the creak is heard');
    await page.close();
  });
});
