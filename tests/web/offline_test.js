// The page as an installed, offline game: opened from the disk it says in one line how to serve
// it; its manifest names it, asks for full screen sideways and lists icons of 192 and 512
// pixels, which are there; after one visit through the README's static server, a reload and a
// new visit with the network cut and the server stopped start the game to its title; a new
// build replaces the old cache while the best scores and proofs stay; and served by a real
// board, under its Content-Security-Policy, the worker runs and keeps none of the board's
// answers.
//
// Usage: node offline_test.js RINGS_BINARY RUN_DIR WEB_DIR SOURCE_DIR
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const [rings, runDir, webDir, sourceDir] = process.argv.slice(2, 6).map((p) => path.resolve(p));
const boardProgram = path.join(runDir, 'rings-board');
const builder = path.join(sourceDir, 'web', 'make_service_worker.sh');
prerequisites.need([
  [rings, 'the native game is not built'],
  [boardProgram, 'the board is not built'],
  [path.join(runDir, 'bmp'), 'the bitmaps are not drawn'],
  ...['manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'offline.js', 'service-worker.js']
    .map((name) => [path.join(webDir, name), 'the page is not built: run scripts/web.sh']),
  ...prerequisites.webFiles(webDir),
]);

const { openBrowser, openPage } = require('./lib/harness');
const native = require('./lib/native');
const pictures = require('./lib/pictures');
const { status } = require('./lib/play');
const { startBoard, startStatic } = require('./lib/servers');

// The README's line, as the page must show it.
const ServeLine = 'To play, serve this folder: python3 -m http.server -b 127.0.0.1 -d build/web' +
  ' 8000, then open http://127.0.0.1:8000/';
// Seed 0's title has stood up by frame 205 (as web.live compares it); any seed's title matches
// it almost everywhere from frame 200 on.
const TitleRun = ['seed 0\n- x210\n', 205];
const Offline = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };

let browser;
let title;
// Every server a check starts, stopped at the end even when the check failed half-way.
const servers = [];
async function started(server) {
  servers.push(await server);
  return servers[servers.length - 1];
}
before(async () => {
  browser = await openBrowser();
  const run = await native.runHeadless(rings, path.join(runDir, 'bmp'), TitleRun[0], [TitleRun[1]]);
  assert.ok(run.snapshots[0], 'the native title snapshot');
  title = pictures.decodeSnapshot(run.snapshots[0]);
});
after(async () => {
  if (browser) {
    await browser.close();
  }
  await Promise.all(servers.map((server) => server.stop()));
});

// The width and height in a PNG's header.
function pngSize(bytes) {
  assert.strictEqual(bytes.toString('latin1', 1, 4), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// Once the service worker that holds the build controls the page.
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
    { timeout: 20000 });
}

async function goOffline(context, page) {
  const session = await context.newCDPSession(page);
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', Offline);
}

async function expectTitle(page) {
  await page.evaluate(() => window.ringsReady);
  await page.waitForFunction(() => window.ringsStatus().frame >= 200, null, { timeout: 20000 });
  assert.strictEqual((await status(page)).scene, 'title');
  const same = pictures.sameFraction(await pictures.canvasPicture(page), title);
  assert.ok(same > 0.97, 'the title as the native game draws it: ' + same);
}

// What `check` gives once it is true, asked again while the page loads itself anew.
async function eventually(page, check, what, argument) {
  for (let i = 0; i < 200; ++i) {
    try {
      const value = await page.evaluate(check, argument);
      if (value) {
        return value;
      }
    } catch (error) {
      // the page was loading again
    }
    await page.waitForTimeout(100);
  }
  throw new Error('never: ' + what);
}

test('opened from the disk, the page says how to serve it', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto('file://' + path.join(webDir, 'index.html'));
  await page.waitForFunction(() => document.getElementById('cardText').textContent !== 'Loading…');
  assert.strictEqual(await page.textContent('#cardText'), ServeLine);
  await context.close();
});

test('the manifest makes the page installable, with its icons', async () => {
  const server = await started(startStatic(webDir));
  const context = await browser.newContext();
  const page = await openPage(browser, server.url, context);
  const session = await context.newCDPSession(page);
  const { url, errors, data } = await session.send('Page.getAppManifest');
  assert.strictEqual(url, server.url + 'manifest.webmanifest');
  assert.deepStrictEqual(errors, [], 'the browser reads the manifest without a complaint');
  const manifest = JSON.parse(data);
  assert.strictEqual(manifest.name, 'Rings');
  assert.strictEqual(manifest.display, 'fullscreen');
  assert.strictEqual(manifest.orientation, 'landscape');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
  const icons = [];
  for (const icon of manifest.icons) {
    const response = await page.request.get(new URL(icon.src, url).href);
    assert.strictEqual(response.status(), 200, icon.src);
    assert.strictEqual(response.headers()['content-type'], 'image/png', icon.src);
    icons.push([icon.sizes, pngSize(await response.body()).join('x')]);
  }
  assert.deepStrictEqual(icons, [['192x192', '192x192'], ['512x512', '512x512']]);
  await context.close();
  await server.stop();
});

test('after one visit the game starts with the network cut and the server stopped', async () => {
  const server = await started(startStatic(webDir));
  const context = await browser.newContext();
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  await controlled(page);
  await server.stop();
  await goOffline(context, page);
  await page.reload();
  await expectTitle(page);
  // A visit of its own, in a new tab.
  const again = await context.newPage();
  await goOffline(context, again);
  await again.goto(server.url);
  await again.evaluate(() => window.ringsReady);
  await again.waitForFunction(() => window.ringsStatus().frame >= 10);
  assert.strictEqual((await status(again)).scene, 'title');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

test('a new build replaces the old cache and keeps the best scores and proofs', async () => {
  const dir = native.temporaryDirectory('update');
  fs.cpSync(webDir, dir, { recursive: true });
  const server = await started(startStatic(dir));
  const context = await browser.newContext();
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  await controlled(page);
  // A best score and its proof as the page keeps them (web/proofs.js).
  const stored = {
    'rings.pref.dat': 'AAAAAA==',
    'rings.proof.03': JSON.stringify({ stage: 3, score: 1230, frames: 400, recording: 'seed 1\n- x2\n' }),
  };
  await page.evaluate((entries) => {
    for (const [key, value] of Object.entries(entries)) {
      localStorage.setItem(key, value);
    }
  }, stored);
  const oldCaches = await page.evaluate(() => caches.keys());
  assert.strictEqual(oldCaches.length, 1, JSON.stringify(oldCaches));

  // The next build: one script changed, and the worker written again as web.sh writes it. The
  // server dates files to the second and answers 304 when the date is the same: the build
  // comes a moment later.
  const worker = path.join(dir, 'service-worker.js');
  const version = () => /version: '([0-9a-f]{16})'/.exec(fs.readFileSync(worker, 'utf8'))[1];
  const oldVersion = version();
  fs.appendFileSync(path.join(dir, 'sizing.js'), '\n// the next build\n');
  execFileSync(builder, [dir]);
  const later = Date.now() / 1000 + 2;
  for (const name of ['sizing.js', 'service-worker.js']) {
    fs.utimesSync(path.join(dir, name), later, later);
  }
  assert.notStrictEqual(version(), oldVersion);
  assert.ok(oldCaches[0].endsWith(oldVersion), oldCaches[0]);

  // A visit finds the new build and keeps it beside the old one; that visit, or at the latest
  // the next, opens on it: the old cache is gone, the new script runs, the scores stay.
  await page.reload();
  await eventually(page, async (name) => {
    const names = await caches.keys();
    const registration = await navigator.serviceWorker.getRegistration();
    return registration.waiting !== null || (names.length === 1 && names[0].endsWith(name));
  }, 'the new build installed', version());
  await page.reload();
  const newCaches = await eventually(page, (old) => caches.keys().then((names) =>
    (names.length === 1 && names[0] !== old ? names : null)), 'the old cache removed',
  oldCaches[0]);
  assert.ok(newCaches[0].endsWith(version()), newCaches[0]);
  await eventually(page, () => window.ringsReady.then(() => true), 'the new build started');
  const script = await page.evaluate(() => fetch('sizing.js').then((response) => response.text()));
  assert.match(script, /the next build/);
  const kept = await page.evaluate((keys) => keys.map((key) => localStorage.getItem(key)),
    Object.keys(stored));
  assert.deepStrictEqual(kept, Object.values(stored));
  await context.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('served by a board, the worker runs under its policy and keeps none of its answers', async () => {
  const board = await started(startBoard(boardProgram, webDir));
  const context = await browser.newContext();
  const page = await openPage(browser, board.url + 'index.html', context,
    [() => {
      window.refused = [];
      document.addEventListener('securitypolicyviolation', (event) =>
        window.refused.push(event.violatedDirective + ' ' + event.blockedURI));
    }]);
  await page.evaluate(() => window.ringsReady);
  await controlled(page);
  const session = await context.newCDPSession(page);
  const { errors } = await session.send('Page.getAppManifest');
  assert.deepStrictEqual(errors, []);
  // Asked through the worker: answered by the board, and never stored.
  const answer = await page.evaluate(() => fetch('api/stages/0/board?limit=1').then((r) => r.status));
  assert.strictEqual(answer, 200);
  const keptNames = await page.evaluate(async () => {
    const names = [];
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      names.push(...(await cache.keys()).map((request) => new URL(request.url).pathname));
    }
    return names;
  });
  const files = fs.readdirSync(webDir).filter((name) => name !== 'service-worker.js');
  assert.deepStrictEqual(keptNames.sort(), files.map((name) => '/' + name).sort());
  // With the board gone the page still starts, and its answers are not there.
  await board.stop();
  await page.reload();
  await page.evaluate(() => window.ringsReady);
  const offline = await page.evaluate(() => fetch('api/stages/0/board?limit=1').then(() => 'answered',
    () => 'failed'));
  assert.strictEqual(offline, 'failed');
  assert.deepStrictEqual(await page.evaluate(() => window.refused), []);
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});
