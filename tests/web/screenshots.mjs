// Pictures of the page for the README and for a look by eye: the sample castle's title and its first
// view in a 1920 x 1080 window, and the first view in full screen on a 1920 x 1080 screen (headless
// chromium's screen, set by --screen-info), and a phone's screen upright and sideways (390 x 844 and
// 844 x 390 at three device pixels to the CSS pixel, as a common phone; touch; the first view after
// a tap). Each picture's canvas box is printed beside its name.
//
// Usage: node tests/web/screenshots.mjs SITE OUT_DIR
//   SITE is the site's folder (served here on 127.0.0.1) or the address of a server already serving
//   it (e.g. http://127.0.0.1:8000/ from `python3 -m http.server`).
import fs from 'node:fs';
import path from 'node:path';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {serveSite} from './site_server.mjs';

const [site, out] = process.argv.slice(2);
fs.mkdirSync(out, {recursive: true});
const served = /^https?:\/\//.test(site) ? {url: site.endsWith('/') ? site : site + '/'} : await serveSite(site);
const browser = await launchBrowser(['--window-size=1920,1080', '--screen-info={1920x1080}']);

async function shoot(page, name) {
  await page.screenshot({path: path.join(out, name)});
  console.log(name, await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return `canvas ${box.width} x ${box.height} at ${box.left},${box.top} in ${innerWidth} x ${innerHeight}`;
  }));
}

try {
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 1080});
  await page.goto(served.url + 'index.html');
  await quietCanvas(page);
  await shoot(page, 'web-title-1920x1080.png');
  const presents = await presentCount(page);
  await page.keyboard.press('Enter');
  await quietCanvas(page, presents);
  await shoot(page, 'web-1920x1080.png');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await shoot(page, 'web-full-screen.png');
  await page.close();
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const phone = await browser.newPage();
    await phone.setViewport({width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
    await phone.goto(served.url + 'index.html');
    await quietCanvas(phone);
    const box = await (await phone.$('#stage')).boundingBox();
    const before = await presentCount(phone);
    await phone.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await quietCanvas(phone, before);
    await shoot(phone, `web-phone-${width}x${height}.png`);
    await phone.close();
  }
} finally {
  await browser.close();
  served.server?.close();
}
