// The browsers the tests drive, all Debian's, none downloaded: chromium headless through
// puppeteer-core, firefox-esr headless through puppeteer-core over WebDriver BiDi, and WebKitGTK's
// MiniBrowser through WebKitWebDriver (webkit.mjs). Each is given as puppeteer's Browser, or the
// part of it the tests use, so that one test file runs in every engine.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {launchWebKit} from './webkit.mjs';

export const engineNames = ['chromium', 'firefox', 'webkit'];

// The engines to test: BRASK_WEB_ENGINES (names split by commas or spaces), or all of them.
export function enginesToTest() {
  const asked = (process.env.BRASK_WEB_ENGINES || engineNames.join(',')).split(/[\s,]+/).filter(Boolean);
  for (const name of asked) if (!engineNames.includes(name)) throw new Error(`no browser engine ${name}`);
  return asked;
}

// What an engine cannot do here, each with the reason a test that needs it gives for skipping.
const lacking = {
  firefox: {
    devtools: 'the DevTools protocol is Chromium\'s own (Firefox is driven over WebDriver BiDi)',
    capsLock: 'puppeteer over WebDriver BiDi knows no Caps Lock key',
    folderInput: 'Firefox over WebDriver BiDi refuses a folder for an input (the zip input is tested)',
    dropFolder: 'a folder is dropped from the desktop only through Chromium\'s DevTools protocol',
    sound: 'headless Firefox here creates an AudioContext but never runs it (no sound device): it stays suspended',
    touch: 'a phone\'s touch screen is emulated through Chromium\'s DevTools protocol only',
  },
  webkit: {
    devtools: 'the DevTools protocol is Chromium\'s own (WebKit is driven over classic WebDriver)',
    capsLock: 'WebDriver has no Caps Lock key',
    folderInput: 'WebKitWebDriver gives a folder input the folder as one empty file (the zip input is tested)',
    dropFolder: 'a folder is dropped from the desktop only through Chromium\'s DevTools protocol',
    touch: 'a phone\'s touch screen is emulated through Chromium\'s DevTools protocol only',
    browserContexts: 'the WebDriver session is the one browser context (no fresh one for a first visit)',
  },
};

// Why `engine` cannot do `thing`, or undefined when it can.
export function lacks(engine, thing) {
  return lacking[engine]?.[thing];
}

// The engine's browser, at 1280 x 900 as chromium's window; `.engine` names it.
export async function launchEngine(engine) {
  let browser;
  if (engine === 'chromium') {
    browser = await launchBrowser();
  } else if (engine === 'firefox') {
    browser = await puppeteer.launch({browser: 'firefox', executablePath: process.env.BRASK_FIREFOX || '/usr/bin/firefox-esr',
      headless: true, defaultViewport: null, args: ['--width=1280', '--height=900']});
  } else if (engine === 'webkit') {
    browser = await launchWebKit({width: 1280, height: 900});
  } else {
    throw new Error(`no browser engine ${engine}`);
  }
  browser.engine = engine;
  return browser;
}

// Debian's chromium, headless, with `extraArgs` on its command line.
export async function launchBrowser(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.BRASK_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`, '--window-size=1280,900', ...extraArgs],
    defaultViewport: null,
  });
  // Chromium's last writes may still land while the profile goes: retried, never fatal.
  browser.on('disconnected', () => {
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
    } catch {
      // a temporary folder left behind
    }
  });
  return browser;
}

// The canvas's pixels as getImageData gives them (RGBA bytes), and a short digest of them.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Frames the game has presented so far.
export function presentCount(page) {
  return page.evaluate(() => (typeof Module === 'object' && Module.braskPresents) || 0);
}

// A digest of the canvas's pixels, made in the page (FNV-1a over its RGBA words, and their sum):
// watching it is much cheaper than carrying the pixels out, in every engine.
function canvasDigest(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength >> 2);
    let hash = 0x811c9dc5;
    let sum = 0;
    for (let i = 0; i < words.length; ++i) {
      hash = Math.imul(hash ^ words[i], 0x01000193);
      sum = (sum + words[i]) >>> 0;
    }
    return `${canvas.width}x${canvas.height}:${hash >>> 0}:${sum}`;
  });
}

// Waits until the game has presented a frame after the first `presentsBefore` and then the canvas
// has not changed for `quietMs`; returns its pixels then.
// The give-up time is generous: a browser sharing two busy cores with the rest of CI can take many
// seconds over a page's first frame, and a page that never draws fails all the same.
export async function quietCanvas(page, presentsBefore = 0, quietMs = 600, giveUpMs = 60000) {
  const started = Date.now();
  while ((await presentCount(page)) <= presentsBefore) {
    if (Date.now() - started > giveUpMs) throw new Error('the game presented no frame');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  let last = await canvasDigest(page);
  let since = Date.now();
  while (Date.now() - started < giveUpMs) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const now = await canvasDigest(page);
    if (now !== last) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) {
      // The pixels, and the digest again after them: a frame that came between is waited out.
      const pixels = await canvasPixels(page);
      if ((await canvasDigest(page)) === last) return pixels;
      last = await canvasDigest(page);
      since = Date.now();
    }
  }
  throw new Error('the canvas never became quiet');
}

// For page.evaluateOnNewDocument: audio contexts start suspended, as a player's browser starts them
// until a gesture (headless chromium runs them at once whatever its autoplay flag says).
export function suspendAudioUntilGesture() {
  const PlainContext = window.AudioContext;
  window.AudioContext = function (...args) {
    const context = new PlainContext(...args);
    context.suspend();
    return context;
  };
  window.AudioContext.prototype = PlainContext.prototype;
}
