// WebKit, Safari's engine, as Debian ships it: WebKitGTK's MiniBrowser, driven by WebKitWebDriver
// through selenium-webdriver, headed on an Xvfb display of its own. The browser is given the subset
// of puppeteer's Browser and Page the tests use, so that one test file runs in every engine.
//
// WebKitWebDriver speaks classic WebDriver only (no BiDi here): it has no scripts run before a
// page's own and no page errors. Both come through a small proxy of ours in front of every server
// the browser asks: it puts the page's scripts to run first (evaluateOnNewDocument) and an error
// collector at the top of each HTML page's head. The browser has one window: a new page takes it
// over (its sessionStorage cleared), closing a page leaves it blank.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import {Builder, By, Key} from 'selenium-webdriver';

const miniBrowser = process.env.BRASK_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const webDriver = process.env.BRASK_WEBKITWEBDRIVER || '/usr/bin/WebKitWebDriver';

// Puppeteer's key names as WebDriver's key values; any other key is its own one character.
const webDriverKeys = {
  Enter: Key.ENTER, Escape: Key.ESCAPE, Tab: Key.TAB, Backspace: Key.BACK_SPACE, Space: ' ',
  ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, Home: Key.HOME, End: Key.END, Insert: Key.INSERT,
  Delete: Key.DELETE, Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META,
  ...Object.fromEntries(Array.from({length: 12}, (_, i) => [`F${i + 1}`, Key[`F${i + 1}`]])),
};

function webDriverKey(name) {
  if (webDriverKeys[name] !== undefined) return webDriverKeys[name];
  if ([...name].length === 1) return name;
  throw new Error(`WebDriver has no key ${name}`);
}

// Run first in every HTML page the proxy passes: the page's errors, kept until read.
const errorCollector = `<script>window.__braskErrors = [];
addEventListener('error', (event) => window.__braskErrors.push(String(event.error || event.message)));
addEventListener('unhandledrejection', (event) => window.__braskErrors.push(String(event.reason)));
</script>`;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A forward proxy for plain http: HTML answers get `headScripts()` at the top of their head and
// are never cached (the scripts differ from page to page).
function startProxy(headScripts) {
  const server = http.createServer((request, response) => {
    const target = new URL(request.url);
    const forward = http.request({host: target.hostname, port: target.port, path: target.pathname + target.search,
      method: request.method, headers: request.headers}, (answer) => {
      const type = answer.headers['content-type'] || '';
      if (!type.startsWith('text/html')) {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
        return;
      }
      const chunks = [];
      answer.on('data', (chunk) => chunks.push(chunk));
      answer.on('end', () => {
        const html = Buffer.concat(chunks).toString('utf8');
        const at = html.search(/<head[^>]*>/i);
        const head = at < 0 ? 0 : at + html.slice(at).indexOf('>') + 1;
        const body = html.slice(0, head) + errorCollector + headScripts() + html.slice(head);
        const headers = {...answer.headers, 'cache-control': 'no-store'};
        delete headers['content-length'];
        response.writeHead(answer.statusCode, headers);
        response.end(body);
      });
    });
    forward.on('error', () => response.writeHead(502).end());
    request.pipe(forward);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The driver's /status, or null while nothing listens on the port. Node's own http, not fetch: the
// web stage's environment turns fetch off for emscripten's sake.
function driverStatus(port) {
  return new Promise((resolve, reject) => {
    const request = http.get({host: '127.0.0.1', port, path: '/status', timeout: 2000}, (answer) => {
      const chunks = [];
      answer.on('data', (chunk) => chunks.push(chunk));
      answer.on('end', () => {
        try {
          resolve(JSON.parse(Buffer.concat(chunks).toString('utf8')));
        } catch (error) {
          reject(new Error(`WebKitWebDriver's status is not JSON: ${error.message}`));
        }
      });
    });
    request.on('timeout', () => request.destroy(new Error('timed out')));
    request.on('error', (error) => (['ECONNREFUSED', 'ECONNRESET'].includes(error.code) || error.message === 'timed out'
      ? resolve(null) : reject(error)));
  });
}

async function waitForDriver(port, process, giveUpMs = 20000) {
  const started = Date.now();
  while (Date.now() - started < giveUpMs) {
    if (process.exitCode !== null) throw new Error(`WebKitWebDriver ended (${process.exitCode})`);
    if ((await driverStatus(port))?.value?.ready) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port} within ${giveUpMs} ms`);
}

function startXvfb(width, height) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'],
      {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    let text = '';
    let errors = '';
    xvfb.stderr.on('data', (chunk) => { errors += chunk; });
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({xvfb, display: ':' + text.trim()});
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
}

class WebKitPage {
  #browser;
  #listeners = {pageerror: []};
  preloads = [];
  closed = false;

  constructor(browser) {
    this.#browser = browser;
    this.keyboard = {
      down: (key) => this.#browser.queue(() => this.#driver.actions().keyDown(webDriverKey(key)).perform()),
      up: (key) => this.#browser.queue(() => this.#driver.actions().keyUp(webDriverKey(key)).perform()),
      press: (key) => this.#browser.queue(() =>
        this.#driver.actions().keyDown(webDriverKey(key)).keyUp(webDriverKey(key)).perform()),
    };
  }

  get #driver() {
    return this.#browser.driver;
  }

  on(event, listener) {
    if (!this.#listeners[event]) throw new Error(`WebKit pages here give no ${event} events`);
    this.#listeners[event].push(listener);
    return this;
  }

  async evaluateOnNewDocument(fn, ...args) {
    this.preloads.push(`<script>(${fn})(...${JSON.stringify(args)});</script>`);
  }

  goto(url) {
    return this.#browser.queue(() => this.#driver.get(url));
  }

  url() {
    return this.#browser.queue(() => this.#driver.getCurrentUrl());
  }

  // As puppeteer's: a function (its source, run with `args`) or an expression; its promise awaited.
  // The page's errors since the last call go to the pageerror listeners on the way.
  evaluate(fn, ...args) {
    const source = typeof fn === 'function' ? `(${fn})` : `(() => (${fn}))`;
    return this.#browser.queue(async () => {
      const answer = await this.#driver.executeScript(`const args = arguments;
        return Promise.resolve(${source}(...args)).then((value) => ({value, undefined: value === undefined,
          errors: (window.__braskErrors || []).splice(0)}));`, ...args);
      for (const error of answer.errors) for (const listener of this.#listeners.pageerror) listener(new Error(error));
      // WebDriver's JSON has no undefined: it would come back null.
      return answer.undefined ? undefined : answer.value;
    });
  }

  // Polls `fn` until it gives a true value. A call that fails counts as false (the page may be
  // between two documents); the last failure is told on timing out.
  async waitForFunction(fn, {polling = 20, timeout = 30000} = {}, ...args) {
    const started = Date.now();
    let failure = '';
    for (;;) {
      try {
        const value = await this.evaluate(fn, ...args);
        if (value) return value;
      } catch (error) {
        failure = ` (last: ${error.message})`;
      }
      if (Date.now() - started > timeout) {
        throw new Error(`waiting for ${String(fn).slice(0, 80)} failed: timed out${failure}`);
      }
      await new Promise((resolve) => setTimeout(resolve, typeof polling === 'number' ? polling : 20));
    }
  }

  $eval(selector, fn, ...args) {
    return this.evaluate((selector, source, args) =>
      (0, eval)(`(${source})`)(document.querySelector(selector), ...args), selector, String(fn), args);
  }

  click(selector) {
    return this.#browser.queue(async () => (await this.#driver.findElement(By.css(selector))).click());
  }

  // Only what the tests use of an element handle: giving a file input its files.
  async $(selector) {
    return {
      uploadFile: (...files) => this.#browser.queue(async () =>
        (await this.#driver.findElement(By.css(selector))).sendKeys(files.join('\n'))),
    };
  }

  // Resolves once the page has been replaced by another document (a mark left in this one is
  // gone) and that one has loaded. Queued first, so the action that navigates runs after it.
  async waitForNavigation({timeout = 30000} = {}) {
    const mark = Math.random().toString(36).slice(2);
    await this.#browser.queue(() => this.#driver.executeScript(`window.__braskMark = ${JSON.stringify(mark)};`));
    await this.waitForFunction((mark) => window.__braskMark !== mark && document.readyState === 'complete',
      {timeout}, mark);
  }

  async screenshot({path}) {
    const png = await this.#browser.queue(() => this.#driver.takeScreenshot());
    fs.writeFileSync(path, Buffer.from(png, 'base64'));
  }

  async setViewport({width, height}) {
    await this.#browser.queue(() => this.#driver.manage().window().setRect({width, height}));
  }

  // A closed tab's sessionStorage is gone with it: cleared here, while the page's own origin can
  // still reach it (from about:blank the next page could not). The site's service worker goes too:
  // pages it serves from its cache never pass the proxy, so the next page's scripts to run first
  // (evaluateOnNewDocument) would not reach it.
  async close() {
    if (this.closed) return;
    this.closed = true;
    this.preloads = [];
    await this.#browser.queue(() => this.#driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      try { sessionStorage.clear(); } catch {}
      const workers = navigator.serviceWorker ? navigator.serviceWorker.getRegistrations() : Promise.resolve([]);
      workers.then((all) => Promise.all(all.map((worker) => worker.unregister())))
        .then(() => (self.caches ? caches.keys().then((names) => Promise.all(names.map((name) => caches.delete(name)))) : null))
        .then(() => done(), () => done());`));
    await this.#browser.queue(() => this.#driver.get('about:blank'));
  }
}

class WebKitBrowser {
  #processes;
  #proxy;
  #serial = Promise.resolve();
  #page = null;

  constructor(driver, processes, proxy) {
    this.driver = driver;
    this.#processes = processes;
    this.#proxy = proxy;
  }

  // WebDriver takes one command at a time: commands run in the order they were asked for.
  queue(command) {
    const result = this.#serial.then(command);
    this.#serial = result.catch(() => {});
    return result;
  }

  preloads() {
    return this.#page && !this.#page.closed ? this.#page.preloads.join('') : '';
  }

  // The one window is reused: what the last page kept for its tab (sessionStorage) is dropped
  // first, as a new tab would start without it (a page left open by a failed test included).
  async newPage() {
    this.#page = new WebKitPage(this);
    await this.queue(() => this.driver.executeScript('try { sessionStorage.clear(); } catch {}'));
    await this.queue(() => this.driver.get('about:blank'));
    return this.#page;
  }

  async version() {
    const capabilities = await this.driver.getCapabilities();
    return `MiniBrowser/${capabilities.get('browserVersion')}`;
  }

  async close() {
    try {
      await this.driver.quit();
    } finally {
      this.#proxy.close();
      for (const process of this.#processes) process.kill();
    }
  }
}

// Starts Xvfb (a screen of `width` x `height`), WebKitWebDriver on it and a MiniBrowser session
// whose window fills the screen but for the window manager's absence.
export async function launchWebKit({width = 1280, height = 900} = {}) {
  const {xvfb, display} = await startXvfb(width, height);
  const processes = [xvfb];
  let browser = null;
  try {
    const port = await freePort();
    const driverProcess = spawn(webDriver, [`--port=${port}`, '--host=127.0.0.1'],
      {env: {...process.env, DISPLAY: display}, stdio: 'ignore'});
    processes.push(driverProcess);
    await waitForDriver(port, driverProcess);
    const proxy = await startProxy(() => browser?.preloads() ?? '');
    const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
      browserName: 'MiniBrowser',
      proxy: {proxyType: 'manual', httpProxy: `127.0.0.1:${proxy.address().port}`},
      'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation']},
    }).build();
    browser = new WebKitBrowser(driver, processes, proxy);
    await driver.manage().window().setRect({x: 0, y: 0, width, height});
    return browser;
  } catch (error) {
    for (const process of processes) process.kill();
    throw error;
  }
}
