import fs from 'node:fs';
import {launchBrowser} from './browser.mjs';
import {serveSite} from './site_server.mjs';
const served = await serveSite(process.argv[2]);
const browser = await launchBrowser();
const page = await browser.newPage();
await page.goto(served.url + 'a.html');
const game = fs.readFileSync('/work/h24/data/game.txt').toString('base64');
const paint = fs.readFileSync('/work/h24/data/paint.txt').toString('base64');
const fragment = await page.evaluate(async (game, paint) => {
  const link = await import('./0123456789ab/castle_link.js');
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  return link.castleFragment({name: 'Castle Brask', game: bytes(game), paint: bytes(paint)});
}, game, paint);
for (let i = 0; i < 5; ++i) {
  const context = await browser.createBrowserContext();
  const p = await context.newPage();
  await p.goto(served.url + 'c.html#' + fragment);
  await p.waitForFunction(() => window.stages, {timeout: 30000});
  console.log(await p.evaluate(() => JSON.stringify(window.stages)));
  await context.close();
}
await browser.close();
served.server.close();
