// The README's pictures of the page: the sample castle's first view in a 1920 x 1080 window, and in
// full screen on a 1920 x 1080 screen (headless chromium's screen, set by --screen-info). Usage: node tests/web/screenshots.mjs SITE_DIR OUT_DIR
import path from 'node:path';
import {launchBrowser, presentCount, quietCanvas} from './browser.mjs';
import {serveSite} from './site_server.mjs';

const [site, out] = process.argv.slice(2);
const served = await serveSite(site);
const browser = await launchBrowser(['--window-size=1920,1080', '--screen-info={1920x1080}']);
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 1080});
  await page.goto(served.url + 'index.html');
  await quietCanvas(page);
  const presents = await presentCount(page);
  await page.keyboard.press('Enter');
  await quietCanvas(page, presents);
  await page.screenshot({path: path.join(out, 'web-1920x1080.png')});
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.screenshot({path: path.join(out, 'web-full-screen.png')});
  console.log(await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return `canvas ${box.width} x ${box.height} at ${box.left},${box.top} in ${innerWidth} x ${innerHeight}`;
  }));
} finally {
  await browser.close();
  served.server.close();
}
