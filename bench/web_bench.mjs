// Figures of the browser build (a benchmark, not a test): run it by hand on an idle machine.
//
//   node bench/web_bench.mjs [WEB_DIR] [--heap-minutes M]
//
// WEB_DIR is build-web/game/web (bash scripts/web.sh build). It serves the page from
// 127.0.0.1 itself and drives Debian's chromium, headless, through playwright-core (as the
// browser tests do), and prints:
//   - the download size of the page's files, raw and compressed (gzip -9, brotli -q 11);
//   - the time from navigation to the first drawn frame (median of 5 fresh loads);
//   - frame times over 600 frames with 100 fruits in the box at a 1080 x 1920 backbuffer
//     (360 x 640 CSS pixels at a pixel ratio of 3): the game's own work per frame, and the
//     time from one drawn frame to the next, median and 99th percentile;
//   - the wasm heap (the module's memory) after M minutes (10) of the built-in player.
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const here = fileURLToPath(new URL('.', import.meta.url));
const args = process.argv.slice(2);
const minutesAt = args.indexOf('--heap-minutes');
const heapMinutes = minutesAt >= 0 ? Number(args.splice(minutesAt, 2)[1]) : 10;
const webDir = args[0] || join(here, '../build-web/game/web');
const require = createRequire(join(here, '../tools/statsd/web-tests/package.json'));
const { chromium } = require('playwright-core');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const site = createServer((req, res) => {
  const path = normalize(join(webDir, new URL(req.url, 'http://x').pathname.replace(/^\/$/, '/index.html')));
  if (!path.startsWith(normalize(webDir)) || !existsSync(path)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'application/octet-stream' });
  res.end(readFileSync(path));
});
await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
const base = 'http://127.0.0.1:' + site.address().port;

const kib = (n) => (n / 1024).toFixed(0).padStart(7) + ' KiB';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

// --- Download size ---------------------------------------------------------------------------
console.log('Download size (what the page fetches):');
const totals = [0, 0, 0];
for (const name of readdirSync(webDir).filter((n) => /\.(html|js|wasm|data)$/.test(n)).sort()) {
  const bytes = readFileSync(join(webDir, name));
  const sizes = [bytes.length, gzipSync(bytes, { level: 9 }).length,
    brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }).length];
  sizes.forEach((s, i) => (totals[i] += s));
  console.log(`  ${name.padEnd(18)} raw ${kib(sizes[0])}  gzip ${kib(sizes[1])}  brotli ${kib(sizes[2])}`);
}
console.log(`  ${'total'.padEnd(18)} raw ${kib(totals[0])}  gzip ${kib(totals[1])}  brotli ${kib(totals[2])}`);

const browser = await chromium.launch({
  executablePath: process.env.KELVARO_CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});

async function open(viewport, scale, query) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(base + '/' + query);
  await page.waitForFunction(() => window.kelvaro && window.kelvaro.firstFrameMs !== null, null, { timeout: 120000 });
  return { context, page };
}

// --- Navigation to the first frame -----------------------------------------------------------
const firsts = [];
for (let i = 0; i < 5; i++) {
  const { context, page } = await open({ width: 390, height: 844 }, 3, '?seed=7');
  firsts.push(await page.evaluate(() => window.kelvaro.firstFrameMs));
  await context.close();
}
console.log(`Navigation to the first drawn frame: median ${median(firsts).toFixed(0)} ms ` +
  `(runs: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms)`);

// --- Frame times with 100 fruits at 1080 x 1920 ----------------------------------------------
{
  const { context, page } = await open({ width: 360, height: 640 }, 3, '?seed=7');
  const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  const wait = (n) => page.evaluate((n) => new Promise((resolve) => {
    const end = window.kelvaro.frames + n;
    const poll = () => (window.kelvaro.frames >= end ? resolve() : requestAnimationFrame(poll));
    poll();
  }), n);
  await wait(70);
  await page.evaluate(() => window.kelvaro.module.ccall('kelvaro_bench_fill_board', null, ['number'], [100]));
  await wait(600); // the pile settles
  const fruits = (await page.evaluate(() => window.kelvaro.summary())).fruits;
  const result = await page.evaluate(() => new Promise((resolve) => {
    const k = window.kelvaro;
    k.keepFrameTimes = 600;
    k.frameMs = [];
    const gaps = [];
    let last = null;
    const step = (t) => {
      if (last !== null) gaps.push(t - last);
      last = t;
      if (k.frameMs.length >= 600) resolve({ work: k.frameMs.slice(), gaps });
      else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }));
  console.log(`Frames with ${fruits} fruits at ${size[0]} x ${size[1]} (600 frames):`);
  console.log(`  the game's work per frame: median ${median(result.work).toFixed(2)} ms, p99 ${percentile(result.work, 0.99).toFixed(2)} ms`);
  console.log(`  drawn frame to drawn frame: median ${median(result.gaps).toFixed(2)} ms, p99 ${percentile(result.gaps, 0.99).toFixed(2)} ms`);
  await context.close();
}

// --- Heap after the built-in player --------------------------------------------------------------
if (heapMinutes > 0) {
  const { context, page } = await open({ width: 390, height: 844 }, 3, '?seed=7&autoplay=1');
  const heap = () => page.evaluate(() => window.kelvaro.module.HEAP8.buffer.byteLength);
  const start = await heap();
  await page.waitForTimeout(heapMinutes * 60000);
  const s = await page.evaluate(() => window.kelvaro.summary());
  console.log(`Wasm heap: ${kib(start)} at the start, ${kib(await heap())} after ${heapMinutes} minutes of ` +
    `the built-in player (${s.drops} drops, ${s.merges} merges, ${s.fruits} fruits on the board)`);
  await context.close();
}

await browser.close();
site.close();
