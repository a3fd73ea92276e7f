// Debian's chromium, headless, through puppeteer-core (no browser of its own is downloaded).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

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

// Waits until the game has presented a frame after the first `presentsBefore` and then the canvas
// has not changed for `quietMs`; returns its pixels then.
export async function quietCanvas(page, presentsBefore = 0, quietMs = 600, giveUpMs = 20000) {
  const started = Date.now();
  while ((await presentCount(page)) <= presentsBefore) {
    if (Date.now() - started > giveUpMs) throw new Error('the game presented no frame');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  let last = await canvasPixels(page);
  let since = Date.now();
  while (Date.now() - started < giveUpMs) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const now = await canvasPixels(page);
    if (!now.equals(last)) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) {
      return last;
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
