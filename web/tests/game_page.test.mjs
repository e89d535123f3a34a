// Browser tests of the game's page: the browser build served from 127.0.0.1 by this script,
// a real kelvaro-statsd for the reports, and Debian's chromium (headless, through
// playwright-core) as a phone: 390 x 844 CSS pixels at a pixel ratio of 3, touch.
//
//   node game_page.test.mjs WEB_DIR STATSD_BINARY OUT_DIR
//
// WEB_DIR is build-web/game/web; OUT_DIR receives the screenshots. Exits 77 (a skip for
// CTest) when chromium cannot start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

const [webDir, statsd, outDir] = process.argv.slice(2);
if (!webDir || !statsd || !outDir) {
  console.error('usage: node game_page.test.mjs WEB_DIR STATSD_BINARY OUT_DIR');
  process.exit(2);
}
const here = fileURLToPath(new URL('.', import.meta.url));
// playwright-core as the live page's tests pin it (scripts/setup.sh installs it there).
const require = createRequire(join(here, '../../tools/statsd/web-tests/package.json'));
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch (e) {
  console.error('playwright-core is not installed: run scripts/setup.sh (npm ci in tools/statsd/web-tests)');
  process.exit(1);
}

const CHROMIUM = process.env.KELVARO_CHROMIUM || '/usr/bin/chromium';
let browser;
try {
  // As root (CI) chromium's sandbox cannot start; the page is our own, on loopback. WebGL
  // runs on the CPU (SwiftShader) in a headless browser without a GPU.
  browser = await chromium.launch({
    executablePath: CHROMIUM, headless: true,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--autoplay-policy=no-user-gesture-required'],
  });
} catch (e) {
  console.log(`SKIP: chromium cannot start (${CHROMIUM}): ${e.message.split('\n')[0]}`);
  process.exit(77);
}

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const KEYS = {
  key: 'webtest1', project: 'kelvaro', token: 'web-token',
  abtestAccessKey: 'web-access', abtestDesKey: 'webab001',
};
const work = mkdtempSync(join(tmpdir(), 'kelvaro-web-'));
mkdirSync(outDir, { recursive: true });
let statsServer;
let statsBase;
let site;
let siteBase;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json',
};

/// The page's files, as a static host serves them (no special headers).
function startSite() {
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/sdk-config.json') {
      const config = JSON.parse(readFileSync(join(here, '../../data/GameSDK/Resources/config.json'), 'utf8'));
      Object.assign(config, KEYS, { server: statsBase, abtestServer: statsBase + '/ab' });
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(config));
      return;
    }
    const path = normalize(join(webDir, url.pathname === '/' ? 'index.html' : url.pathname));
    if (!path.startsWith(normalize(webDir)) || !existsSync(path)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'application/octet-stream' });
    res.end(readFileSync(path));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function startStats() {
  writeFileSync(join(work, 'keys.json'), JSON.stringify(KEYS));
  const child = spawn(statsd, ['serve', '--port', '0', '--db', join(work, 'reports.sqlite'),
    '--keys', join(work, 'keys.json')], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`kelvaro-statsd ended with ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => {
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
      if (!match) reject(new Error('unexpected first line: ' + line));
      else resolve({ child, base: match[1] });
    });
  });
}

/// Decodes a PNG screenshot (8-bit RGB or RGBA, as chromium writes them) into its pixels.
function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = row[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels: out };
}

/// How many distinct colours (in steps of 16) a screenshot has: a blank canvas has one.
function colourCount(png) {
  const seen = new Set();
  for (let i = 0; i < png.pixels.length; i += png.channels * 7)
    seen.add((png.pixels[i] >> 4) << 8 | (png.pixels[i + 1] >> 4) << 4 | (png.pixels[i + 2] >> 4));
  return seen.size;
}

async function shot(page, name) {
  const file = join(outDir, name + '.png');
  const buffer = await page.screenshot({ path: file });
  return decodePng(buffer);
}

/// Opens the page in a phone's context and waits until the game runs and has drawn frames.
async function openGame(context, query = '') {
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') console.log('[page] ' + m.text()); });
  page.on('pageerror', (e) => console.log('[page error] ' + e.message));
  await page.goto(siteBase + '/' + query);
  await waitRunning(page);
  return page;
}

async function waitRunning(page, frames = 30) {
  await page.waitForFunction(() => window.kelvaro && window.kelvaro.state !== 'loading', null, { timeout: 60000 });
  const state = await page.evaluate(() => [window.kelvaro.state, window.kelvaro.error]);
  assert.equal(state[0], 'running', 'the game runs: ' + state[1]);
  await page.waitForFunction((n) => window.kelvaro.frames >= n, frames, { timeout: 60000 });
}

/// Frames from now: the page's own counter, so no test waits on the clock alone.
async function waitFrames(page, count) {
  const start = await page.evaluate(() => window.kelvaro.frames);
  await page.waitForFunction((n) => window.kelvaro.frames >= n, start + count, { timeout: 60000 });
}

/// One finger through the browser's touch events: down at the first point, moved along the
/// rest, lifted at the last.
async function touch(page, points) {
  const cdp = await page.context().newCDPSession(page);
  const at = (p) => [{ x: p[0], y: p[1], id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
  await waitFrames(page, 2);
  for (const p of points.slice(1)) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(p) });
    await waitFrames(page, 1);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitFrames(page, 2);
  await cdp.detach();
}

/// Taps at a CSS point and lets the game draw what follows (a panel opens in its animation).
async function tapAt(page, x, y) {
  await touch(page, [[x, y]]);
  await waitFrames(page, 40);
}

// Where the panels' controls are on the phone's screen (CSS pixels), as the game lays them out.
const SETTINGS_BUTTON = [353, 115];
const LANGUAGE_BUTTON = [195, 356];
const THAI_ROW = [195, 582];
const THAI = 5; // the game's number of the language
const CLOSE_LANGUAGE = [339, 179];
const CLOSE_SETTINGS = [339, 208];

/// The mean difference of two screenshots inside a CSS rectangle, 0 to 255.
function difference(a, b, [x0, y0, x1, y1]) {
  const r = PHONE.deviceScaleFactor;
  let sum = 0, n = 0;
  for (let y = y0 * r; y < y1 * r; y += 2)
    for (let x = x0 * r; x < x1 * r; x += 2) {
      const i = (y * a.width + x) * a.channels;
      sum += Math.abs(a.pixels[i] - b.pixels[i]) + Math.abs(a.pixels[i + 1] - b.pixels[i + 1]);
      n += 2;
    }
  return sum / n;
}

async function chooseThai(page) {
  await tapAt(page, ...SETTINGS_BUTTON);
  await tapAt(page, ...LANGUAGE_BUTTON);
  const english = await shot(page, 'web_language_english');
  await tapAt(page, ...THAI_ROW);
  return english;
}

/// The render pixel (1080 x 1920, from the bottom left) under a CSS point of the letterboxed
/// canvas.
function renderX(page, cssX) {
  const { width, height } = PHONE.viewport;
  const scale = Math.min(width / 1080, height / 1920);
  const left = (width - 1080 * scale) / 2;
  return (cssX - left) / scale;
}

before(async () => {
  ({ child: statsServer, base: statsBase } = await startStats());
  site = await startSite();
  siteBase = 'http://127.0.0.1:' + site.address().port;
});

after(async () => {
  await browser.close();
  statsServer.kill();
  site.close();
  rmSync(work, { recursive: true, force: true });
});

test('the page loads, fills the phone screen at its pixel ratio and draws the game', async () => {
  const context = await browser.newContext(PHONE);
  const page = await openGame(context, '?seed=7');
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight, document.documentElement.scrollHeight];
  });
  assert.deepEqual(size.slice(0, 4), [390 * 3, 844 * 3, 390, 844], 'canvas at the device pixel ratio');
  assert.ok(size[4] <= 844, 'no page scroll');
  const png = await shot(page, 'web_first_frame');
  assert.ok(colourCount(png) > 20, 'the canvas shows a picture, not a blank');
  const summary = await page.evaluate(() => window.kelvaro.summary());
  assert.equal(typeof summary.score, 'number');
  assert.equal(summary.game_over, false);
  // Turned to landscape: the canvas follows at the pixel ratio and the game letterboxes itself.
  await page.setViewportSize({ width: 844, height: 390 });
  await waitFrames(page, 20);
  const turned = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  assert.deepEqual(turned, [844 * 3, 390 * 3]);
  const landscape = await shot(page, 'web_landscape');
  const at = (x, y) => { const i = (y * landscape.width + x) * landscape.channels; return landscape.pixels[i] + landscape.pixels[i + 1] + landscape.pixels[i + 2]; };
  assert.ok(at(20, 600) < 30 && at(landscape.width - 20, 600) < 30, 'black bars at the sides');
  assert.ok(at(landscape.width / 2, 600) > 100, 'the game in the middle');
  await context.close();
});

test('taps and a drag drop fruits where the finger was', async () => {
  const context = await browser.newContext(PHONE);
  const page = await openGame(context, '?seed=7');
  const before = await page.evaluate(() => window.kelvaro.summary());
  for (const [cssX, name] of [[100, 'left'], [290, 'right']]) {
    const drops = (await page.evaluate(() => window.kelvaro.summary())).drops;
    await touch(page, [[cssX, 470]]);
    await page.waitForFunction((d) => window.kelvaro.summary().drops > d, drops, { timeout: 20000 });
    await waitFrames(page, 20);
    const s = await page.evaluate(() => window.kelvaro.summary());
    const nearest = Math.min(...s.fruit_positions.map((f) => Math.abs(f.x - renderX(page, cssX))));
    // The next fruit comes after a moment; a tap before it drops nothing.
    await page.waitForFunction(() => window.kelvaro.summary().waiting_fruit !== null, null, { timeout: 20000 });
    assert.ok(nearest < 90, `a fruit fell under the ${name} tap (nearest ${nearest} px off)`);
  }
  // A drag moves the waiting fruit by the finger's travel and drops it when the finger lifts
  // (the game's own rule: the fruit does not jump to where a drag starts).
  const waiting = await page.evaluate(() => window.kelvaro.summary());
  const drops = waiting.drops;
  assert.ok(waiting.waiting_fruit, 'a fruit waits to be dropped');
  // To the right by 35 CSS pixels: it falls clear of the two fruits below (at 100 and 290).
  // The first small steps pass the drag threshold, so the whole travel moves the fruit.
  const travel = 35;
  const endX = waiting.waiting_fruit.x + travel / Math.min(390 / 1080, 844 / 1920);
  await touch(page, [[200, 470], [202, 470], [205, 470], [215, 470], [225, 470], [200 + travel, 470]]);
  await page.waitForFunction((d) => window.kelvaro.summary().drops > d, drops, { timeout: 20000 });
  await waitFrames(page, 20);
  const s = await page.evaluate(() => window.kelvaro.summary());
  assert.ok(s.drops >= before.drops + 3);
  const nearest = Math.min(...s.fruit_positions.map((f) => Math.abs(f.x - endX)));
  assert.ok(nearest < 90, `a fruit fell where the drag ended (nearest ${nearest} px off)`);
  await shot(page, 'web_after_drops');
  await context.close();
});

test('fruits of one kind merge (the built-in player, through touches)', async () => {
  const context = await browser.newContext(PHONE);
  const page = await openGame(context, '?seed=7&autoplay=1');
  await page.waitForFunction(() => window.kelvaro.summary().merges > 0, null, { timeout: 90000 });
  const s = await page.evaluate(() => window.kelvaro.summary());
  assert.ok(s.score > 0, 'a merge scores');
  assert.ok(s.max_level > 0, 'and makes a bigger fruit');
  await shot(page, 'web_merged');
  await context.close();
});

test('the settings panel opens by touch and switches to Thai, drawn in Thai letters', async () => {
  const context = await browser.newContext(PHONE);
  const page = await openGame(context, '?seed=7&lang=en');
  const game = await shot(page, 'web_game');
  await tapAt(page, ...SETTINGS_BUTTON);
  const settings = await shot(page, 'web_settings');
  assert.ok(difference(game, settings, [60, 200, 330, 600]) > 20, 'the settings panel covers the board');
  await tapAt(page, ...LANGUAGE_BUTTON);
  const english = await shot(page, 'web_language_english');
  await tapAt(page, ...THAI_ROW);
  assert.equal((await page.evaluate(() => window.kelvaro.summary())).language, THAI);
  const thai = await shot(page, 'web_language_thai');
  // The panel's title and its rows are written anew in Thai.
  assert.ok(difference(english, thai, [120, 158, 270, 186]) > 2, 'the title is drawn in other letters');
  assert.ok(difference(english, thai, [80, 250, 310, 290]) > 2, 'the first row is drawn anew');
  await tapAt(page, ...CLOSE_LANGUAGE);
  await tapAt(page, ...CLOSE_SETTINGS);
  const closed = await shot(page, 'web_panels_closed');
  assert.ok(difference(thai, closed, [60, 200, 330, 600]) > 20, 'the panels closed');
  await context.close();
});

test('reports reach kelvaro-statsd through fetch and its CORS answers', async () => {
  const context = await browser.newContext(PHONE);
  const page = await openGame(context, '?seed=7&config=' + encodeURIComponent('/sdk-config.json'));
  await touch(page, [[200, 470]]);
  const deadline = Date.now() + 30000;
  let feed = { reports: [], ab: [] };
  while (Date.now() < deadline) {
    feed = await (await fetch(statsBase + '/live/api/feed')).json();
    if (feed.reports.some((r) => r.event === 'merge_move') && feed.ab.length > 0) break;
    await waitFrames(page, 30);
  }
  assert.ok(feed.reports.length > 0, 'the page\'s reports arrived at the server');
  assert.ok(feed.reports.some((r) => r.event === 'merge_move'), 'the drop\'s report among them');
  assert.ok(feed.ab.length > 0, 'the A/B request (a preflighted GET) arrived too');
  await context.close();
});

test('a reload brings back the board, the best score, the coins and the language', async () => {
  const context = await browser.newContext(PHONE);
  const page = await openGame(context, '?seed=3');
  await chooseThai(page);
  await tapAt(page, ...CLOSE_LANGUAGE);
  await tapAt(page, ...CLOSE_SETTINGS);
  for (const x of [100, 200, 300]) {
    const drops = (await page.evaluate(() => window.kelvaro.summary())).drops;
    await touch(page, [[x, 470]]);
    await page.waitForFunction((d) => window.kelvaro.summary().drops > d, drops, { timeout: 20000 });
    await page.waitForFunction(() => window.kelvaro.summary().waiting_fruit !== null, null, { timeout: 20000 });
  }
  await waitFrames(page, 120); // the fruits settle
  await page.evaluate(() => window.kelvaro.flush());
  const before = await page.evaluate(() => window.kelvaro.summary());
  assert.ok(before.fruits >= 3);
  assert.equal(before.language, THAI);
  await page.reload();
  await waitRunning(page);
  await waitFrames(page, 30);
  const after = await page.evaluate(() => window.kelvaro.summary());
  assert.equal(after.fruits, before.fruits, 'the board');
  assert.equal(after.best, before.best, 'the best score');
  assert.equal(after.gold, before.gold, 'the gold');
  assert.equal(after.coins, before.coins, 'the coins');
  assert.equal(after.language, before.language, 'the language');
  await context.close();
});

test('a second tab is refused while the first plays', async () => {
  const context = await browser.newContext(PHONE);
  const first = await openGame(context);
  const second = await context.newPage();
  await second.goto(siteBase + '/');
  await second.waitForFunction(() => window.kelvaro && window.kelvaro.state !== 'loading', null, { timeout: 30000 });
  assert.equal(await second.evaluate(() => window.kelvaro.state), 'refused');
  assert.match(await second.textContent('#status'), /already open in another tab/);
  await shot(second, 'web_second_tab');
  // The first still plays.
  await waitFrames(first, 10);
  await context.close();
});
