// Browser tests of kelvaro-statsd's live page: a real server on 127.0.0.1, a real game run
// that posts to it, and Debian's chromium (headless, through playwright-core) reading the page.
//
//   node live_page.test.mjs STATSD_BINARY KELVARO_BINARY OUT_DIR
//
// OUT_DIR receives the screenshots. Exits 77 (a skip for CTest) when chromium cannot start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const [statsd, game, outDir] = process.argv.slice(2);
if (!statsd || !game || !outDir) {
  console.error('usage: node live_page.test.mjs STATSD_BINARY KELVARO_BINARY OUT_DIR');
  process.exit(2);
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (e) {
  console.error('playwright-core is not installed: run scripts/setup.sh (npm ci in tools/statsd/web-tests)');
  process.exit(1);
}

const CHROMIUM = process.env.KELVARO_CHROMIUM || '/usr/bin/chromium';
let browser;
try {
  // As root (CI) chromium's sandbox cannot start; the page is our own, on loopback.
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox'] });
} catch (e) {
  console.log(`SKIP: chromium cannot start (${CHROMIUM}): ${e.message.split('\n')[0]}`);
  process.exit(77);
}

const KEYS = {
  key: 'webtest1', project: 'kelvaro', token: 'web-token',
  abtestAccessKey: 'web-access', abtestDesKey: 'webab001',
};
const work = mkdtempSync(join(tmpdir(), 'statsd-web-'));
mkdirSync(outDir, { recursive: true });
let server;
let base;
let page;

/// Starts the server on a free port and reads its address from its first line.
function startServer() {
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

/// One real game run: headless, the built-in player, reports to this server.
function playGame(seconds) {
  const config = JSON.parse(readFileSync(
    join(fileURLToPath(new URL('.', import.meta.url)), '../../../data/GameSDK/Resources/config.json'), 'utf8'));
  Object.assign(config, KEYS, { server: base, abtestServer: base + '/ab' });
  writeFileSync(join(work, 'sdk-config.json'), JSON.stringify(config));
  const child = spawn(game, ['--headless', '--no-render', '--autoplay', '--seed', '11', '--seconds', String(seconds),
    '--data-dir', join(work, 'game'), '--config', join(work, 'sdk-config.json')], { stdio: 'inherit' });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`kelvaro ended with ${code}`))));
  });
}

async function feed() {
  return (await fetch(base + '/live/api/feed')).json();
}

before(async () => {
  ({ child: server, base } = await startServer());
  page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  // The time each row reached the page, by its table and id.
  await page.addInitScript(() => {
    window.seenAt = {};
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node.dataset && node.dataset.id)
            window.seenAt[node.closest('table').id + ':' + node.dataset.id] = Date.now();
    }).observe(document, { childList: true, subtree: true });
  });
});

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
});

test('the page loads, empty, and goes live', async () => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.goto(base + '/live');
  assert.equal(await page.title(), 'kelvaro-statsd: live reports');
  await page.waitForSelector('#status[data-state="live"]', { timeout: 2000 });
  assert.ok(await page.isVisible('#reports-empty'));
  assert.equal(await page.locator('#chart rect').count(), 0);
  assert.deepEqual(errors, []);
});

test('reports of a real game run appear within a second, newest first', async () => {
  await playGame(3);
  const stored = (await feed()).reports;
  assert.ok(stored.length >= 2, `the game posted ${stored.length} reports`);
  await page.waitForFunction((n) => document.querySelectorAll('#reports tr.row').length >= n, stored.length,
    { timeout: 2000 });
  const seenAt = await page.evaluate(() => window.seenAt);
  for (const r of stored) {
    const seen = seenAt['reports:' + r.id];
    assert.ok(seen, `report ${r.id} is on the page`);
    assert.ok(seen - r.received_ms <= 1000, `report ${r.id} took ${seen - r.received_ms} ms to appear`);
  }
  const ids = await page.locator('#reports tr.row').evaluateAll((rows) => rows.map((r) => Number(r.dataset.id)));
  assert.deepEqual(ids, stored.map((r) => r.id), 'newest first, as stored');
  assert.ok(await page.locator('#chart rect.bar').count() >= 1, 'the chart has a bar');
  assert.ok(await page.isHidden('#reports-empty'));
});

test('a click opens the decoded body', async () => {
  const row = page.locator('#reports tr.row', { hasText: 'merge_move' }).first();
  await row.click();
  const body = await page.locator('#reports tr.detail pre').first().textContent();
  const report = JSON.parse(body);
  assert.equal(report.op, 'merge_move');
  assert.equal(report.pn, 4);
  assert.match(body, /\n {2}"op": "merge_move"/, 'pretty printed');
  await page.screenshot({ path: join(outDir, 'live_page_open_body.png'), fullPage: true });
  await row.click();
  assert.equal(await page.locator('#reports tr.detail').count(), 0, 'a second click closes it');
});

test('a filter hides the other reports', async () => {
  await page.selectOption('#filter-event', 'merge_move');
  const visible = await page.locator('#reports tr.row:visible').allTextContents();
  const all = await page.locator('#reports tr.row').count();
  assert.ok(visible.length >= 1 && visible.length < all, `${visible.length} of ${all} shown`);
  for (const text of visible) assert.match(text, /merge_move/);
  await page.selectOption('#filter-event', '');
  await page.selectOption('#filter-protocol', '19');
  const protocols = await page.locator('#reports tr.row:visible td:nth-child(2)').allTextContents();
  assert.ok(protocols.length >= 1);
  assert.ok(protocols.every((p) => p === '19'), protocols.join(','));
  await page.selectOption('#filter-protocol', '');
  assert.equal(await page.locator('#reports tr.row:visible').count(), all);
});

test('refused posts show their reason', async () => {
  const post = (path, body) => fetch(base + path, { method: 'POST', body, headers: { 'Content-Type': 'application/json' } });
  const report = JSON.stringify([{ pn: 4, ct: '2026-12-25 10:00:00', op: 'merge_move' }]);
  assert.equal((await post(`/kelvaro/not-the-token/${Date.now()}`, report)).status, 403);
  assert.equal((await post(`/kelvaro/web-token/${Date.now()}`, '[{"pn":4,')).status, 400);
  const row = page.locator('#refused tr.row', { hasText: 'wrong token' });
  await row.waitFor({ timeout: 1000 });
  assert.match(await row.textContent(), /403/);
  await page.locator('#refused tr.row', { hasText: 'not a JSON array' }).click();
  assert.equal(await page.locator('#refused tr.detail pre').textContent(), '[{"pn":4,');
});

test('the A/B plans served are listed', async () => {
  const query = 'sid=s1&cid=c1&gzip=0';
  const signature = createHmac('sha256', KEYS.abtestAccessKey).update(`GET\n/cfg\n${query}\n`).digest('base64url');
  // The game's own run may have asked for its plan already: ours is the next row, on top.
  const before = await page.locator('#ab tr.row').count();
  assert.equal((await fetch(`${base}/ab/cfg?${query}`, { headers: { 'X-Signature': signature } })).status, 200);
  await page.locator('#ab tr.row').nth(before).waitFor({ timeout: 1000 });
  const row = page.locator('#ab tr.row').first();
  await row.click();
  const detail = await page.locator('#ab tr.detail pre').textContent();
  assert.match(detail, /query: sid=s1&cid=c1&gzip=0/);
  assert.match(detail, /"abtest_id": "dev-abtest"/);
  await page.screenshot({ path: join(outDir, 'live_page.png'), fullPage: true });
});

/// Posts `count` reports whose event codes start with `prefix`, in posts of at most 5,000.
async function postMany(prefix, count) {
  for (let first = 0; first < count; first += 5000) {
    const reports = [];
    for (let i = first; i < Math.min(count, first + 5000); ++i)
      reports.push({ pn: 4, ct: '2026-12-25 10:00:00', op: `${prefix}${i}` });
    const answer = await fetch(`${base}/kelvaro/web-token/${Date.now()}`,
      { method: 'POST', body: JSON.stringify(reports), headers: { 'Content-Type': 'application/json' } });
    assert.equal(answer.status, 200, await answer.text());
  }
}

test('a burst larger than the table is shown whole: the newest on the table, the rest a page away', async () => {
  const total = (await feed()).totals.reports;
  await postMany('burst_', 1200);
  await page.waitForFunction((n) => (document.querySelector('#totals').textContent || '').startsWith(`${n} reports`),
    total + 1200, { timeout: 5000 });
  await page.waitForFunction(() => document.querySelector('#reports tr.row td.event')?.textContent === 'burst_1199',
    null, { timeout: 2000 });
  assert.equal(await page.locator('#reports tr.row').count(), 1000, 'the newest 1,000 on the table');
  // Every report of the burst is on the table or on an older page.
  const seen = async () => new Set(await page.locator('#reports tr.row td.event').allTextContents());
  for (let pages = 0; pages < 10 && !(await seen()).has('burst_0'); ++pages) {
    const rows = await page.locator('#reports tr.row').count();
    await page.click('#older');
    await page.waitForFunction((n) => document.querySelectorAll('#reports tr.row').length > n, rows, { timeout: 2000 });
  }
  const names = await seen();
  for (let i = 0; i < 1200; ++i) assert.ok(names.has(`burst_${i}`), `burst_${i} can be reached`);
  const ids = await page.locator('#reports tr.row').evaluateAll((rows) => rows.map((r) => Number(r.dataset.id)));
  for (let i = 1; i < ids.length; ++i) assert.equal(ids[i], ids[i - 1] - 1, 'no report is skipped between pages');
  await page.screenshot({ path: join(outDir, 'live_page_older.png'), fullPage: false });
});

test('30,000 event names keep the page responsive', async () => {
  // The page's own clock: the longest gap between timer ticks while the names arrive.
  await page.evaluate(() => {
    window.longestGap = 0;
    let last = performance.now();
    window.gapTimer = setInterval(() => {
      const now = performance.now();
      window.longestGap = Math.max(window.longestGap, now - last);
      last = now;
    }, 20);
  });
  await postMany('name_', 30000);
  await page.waitForFunction(() => document.querySelectorAll('#filter-event option').length > 30000, null,
    { timeout: 20000 });
  const gap = await page.evaluate(() => { clearInterval(window.gapTimer); return window.longestGap; });
  console.log(`longest pause of the page while 30,000 event names arrived: ${Math.round(gap)} ms`);
  assert.ok(gap < 2000, `the page stood still for ${Math.round(gap)} ms`);
  await page.selectOption('#filter-event', 'name_29999');
  assert.equal(await page.locator('#reports tr.row:visible').count(), 1);
  await page.selectOption('#filter-event', '');
});
