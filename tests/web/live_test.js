// The live page played with real key events in headless Chromium: Z on the title opens the
// grid, the arrows move the highlight, Z starts a stage, holding Z fires, Escape goes back and
// then quits; a best score set in one visit is in its cell after a reload, and the run that set
// it is kept as its proof, which the native program replays to that best; losing the focus
// stops the frames and shows the card. What the canvas shows is compared with the native
// program's snapshots of the same screens.
//
// Usage: node live_test.js RINGS_BINARY RUN_DIR WEB_DIR [SCREENSHOT_DIR]
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const [rings, runDir, webDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
prerequisites.need([
  [rings, 'the native game is not built'],
  [path.join(runDir, 'bmp'), 'the bitmaps are not drawn'],
  ...prerequisites.webFiles(webDir),
]);

const { serve, openBrowser, openPage } = require('./lib/harness');
const native = require('./lib/native');
const kept = require('./lib/kept');
const pictures = require('./lib/pictures');
const { status, waitForScene, framesAdvance, tap, clearStageZero } = require('./lib/play');

const shotDir = process.argv[5] ? path.resolve(process.argv[5]) : native.temporaryDirectory('shots');
fs.mkdirSync(shotDir, { recursive: true });

// Native snapshots of the screens the live page must show. Seed 0: the title leaves after the
// frame that sees Fire (frame 2), the grid opens on stage 0 and the highlight glides to a stage
// within a second; Fire on the grid starts a stage at its Ready card.
const ReferenceRuns = {
  title: ['seed 0\n- x210\n', 205],
  grid0: ['seed 0\n- x2\nF\n- x40\n', 42],
  grid1: ['seed 0\n- x2\nF\nR\n- x40\n', 43],
  stage0Ready: ['seed 0\n- x2\nF\n-\nF\n- x20\n', 24],
};
// In stage 0 the ship starts at (100, 240) and fires along y 240; the only ring starts at x 500.
// Before the first shot the stretch between them is the bare backdrop.
const FireLane = { left: 150, top: 232, right: 420, bottom: 249 };

let server;
let browser;
const references = {};

before(async () => {
  server = await serve(webDir);
  browser = await openBrowser();
  await Promise.all(Object.entries(ReferenceRuns).map(async ([name, [script, frame]]) => {
    const run = await native.runHeadless(rings, path.join(runDir, 'bmp'), script, [frame]);
    assert.ok(run.snapshots[0], 'native snapshot ' + name);
    references[name] = pictures.decodeSnapshot(run.snapshots[0]);
  }));
});

after(async () => {
  if (browser) {
    await browser.close();
  }
  if (server) {
    server.close();
  }
});

// Cells of the grid: five to a row, 128 x 100 pixels from (0, 80).
function cellBox(cell) {
  const left = 128 * (cell % 5);
  const top = 80 + 100 * Math.floor(cell / 5);
  return { left, top, right: left + 128, bottom: top + 100 };
}

// The cell whose surroundings differ most from a grid where that cell has no highlight.
function highlightedCell(picture) {
  let best = -1;
  let most = 0;
  for (let cell = 0; cell < 20; ++cell) {
    const bare = cell === 0 ? references.grid1 : references.grid0;
    const count = pictures.differing(picture, bare, cellBox(cell));
    if (count > most) {
      most = count;
      best = cell;
    }
  }
  return best;
}

async function screenshot(page, name) {
  const file = path.join(shotDir, name + '.png');
  await page.screenshot({ path: file });
  return file;
}

async function expectScreen(page, expected, shot) {
  await screenshot(page, shot);
  const screens = { title: references.title, grid: references.grid0, stage: references.stage0Ready };
  const seen = pictures.closest(await pictures.canvasPicture(page), screens);
  assert.strictEqual(seen.name, expected, shot + ': ' + JSON.stringify(seen.fractions));
  return seen.fractions[expected];
}

async function openGame(context) {
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  assert.deepStrictEqual(page.foreign, [], 'the page loads nothing from another host');
  return page;
}

test('keys play the game', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1060 } });
  const page = await openGame(context);
  assert.strictEqual((await status(page)).scene, 'title');
  // 1400 x 1060 holds the picture twice over with the key line below it: crisp, whole pixels.
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const style = getComputedStyle(canvas);
    const box = canvas.getBoundingClientRect(); // as shown, the scale included
    return [box.width, box.height, style.imageRendering];
  });
  assert.deepStrictEqual(size, [1280, 960, 'pixelated']);
  const keys = await page.evaluate(() => document.getElementById('keys').textContent);
  assert.match(keys, /Arrows/);
  assert.match(keys, /Z/);
  assert.match(keys, /Esc/);
  // Once the rings have flown (whatever the seed) both words stand and the prompt is lit.
  await page.waitForFunction(() => window.ringsStatus().frame >= 200, null, { timeout: 15000 });
  assert.ok(await expectScreen(page, 'title', 'live-1-title') > 0.97);

  await tap(page, 'KeyZ');
  await waitForScene(page, 'select');
  await page.waitForTimeout(600);
  assert.ok(await expectScreen(page, 'grid', 'live-2-grid') > 0.97);

  assert.strictEqual(highlightedCell(await pictures.canvasPicture(page)), 0);
  // The arrows, and the keypad as well, move the highlight, which glides over within a second.
  const moves = [['ArrowRight', 1], ['Numpad2', 6], ['ArrowUp', 1], ['ArrowLeft', 0]];
  for (const [key, cell] of moves) {
    await tap(page, key);
    await page.waitForTimeout(1100);
    await screenshot(page, 'live-3-highlight-' + key);
    assert.strictEqual(highlightedCell(await pictures.canvasPicture(page)), cell, key);
  }

  await tap(page, 'KeyZ');
  await waitForScene(page, 'game');
  await framesAdvance(page, 10);
  await expectScreen(page, 'stage', 'live-5-stage-ready');
  await framesAdvance(page, 60); // the Ready card's 56 frames are over
  const calm = await pictures.canvasPicture(page);
  const empty = pictures.differing(calm, references.stage0Ready, FireLane);
  assert.ok(empty < 10, 'no shot before Z is held: ' + empty + ' pixels differ in the lane');

  await page.keyboard.down('KeyZ');
  await framesAdvance(page, 14);
  await screenshot(page, 'live-6-firing');
  const firing = await pictures.canvasPicture(page);
  await page.keyboard.up('KeyZ');
  const shots = pictures.differing(firing, references.stage0Ready, FireLane);
  assert.ok(shots > 40, 'shots in the lane while Z is held: ' + shots + ' pixels differ');

  // P pauses the stage with the card over it, and P again goes on.
  await tap(page, 'KeyP');
  await page.waitForTimeout(200);
  const paused = (await status(page)).frame;
  await page.waitForTimeout(500);
  assert.ok((await status(page)).frame - paused <= 1, 'no frame runs while paused');
  await screenshot(page, 'live-7-paused');
  await tap(page, 'KeyP');
  await framesAdvance(page, 5);

  await tap(page, 'Escape');
  await waitForScene(page, 'select');
  await page.waitForTimeout(300);
  await screenshot(page, 'live-8-back-on-the-grid');
  await tap(page, 'Escape');
  await page.waitForFunction(() => window.ringsStatus().scene === null);
  await screenshot(page, 'live-9-quit');
  const card = await page.evaluate(() => document.getElementById('card').hidden);
  assert.strictEqual(card, false, 'the page says the game is over');
  await tap(page, 'KeyZ'); // and Z plays again
  await waitForScene(page, 'title');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

test('losing the focus stops the frames until it comes back', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  // Without this every page counts as focused; with it, another tab in front takes the focus.
  const session = await context.newCDPSession(page);
  await session.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  await framesAdvance(page, 5);
  const before = await pictures.canvasPicture(page);
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForTimeout(200);
  const stopped = (await status(page)).frame;
  await page.waitForTimeout(600);
  assert.ok((await status(page)).frame - stopped <= 1, 'no frame runs without the focus');
  await screenshot(page, 'focus-1-inactive');
  const carded = await pictures.canvasPicture(page);
  const box = { left: 160, top: 160, right: 480, bottom: 320 };
  assert.ok(pictures.differing(before, carded, box) > 5000, 'the card is over the picture');

  await page.bringToFront();
  await framesAdvance(page, 5); // frames run again
  await screenshot(page, 'focus-2-active-again');
  await context.close();
});

test('a best score set in one visit is in its cell after a reload', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  assert.strictEqual(await kept.storedScores(page), null);
  await clearStageZero(page);
  await screenshot(page, 'best-1-result');
  const stored = await kept.storedScores(page);
  assert.ok(stored, 'the new best is kept as soon as the result is shown');
  const scores = kept.decodeScores(stored);
  assert.ok(scores[0] > 0 && scores.slice(1).every((s) => s === 0), JSON.stringify(scores));
  // The run that set it is kept as the stage's proof, and only that stage's; the native program
  // replays it from the table it names to exactly that best, on the recording's last frame.
  const proofs = await kept.keptProofs(page);
  assert.deepStrictEqual(proofs.map(([key]) => key), ['rings.proof.00']);
  const proof = proofs[0][1];
  assert.strictEqual(proof.table, Buffer.alloc(80).toString('base64'), 'the visit began with none');
  await kept.assertProofReplays(rings, path.join(runDir, 'bmp'), proof, 0, scores[0]);
  while ((await status(page)).scene === 'result') {
    await tap(page, 'KeyZ', 100);
    await page.waitForTimeout(100);
  }

  await page.reload();
  await page.evaluate(() => window.ringsReady);
  await tap(page, 'KeyZ');
  await waitForScene(page, 'select');
  await page.waitForTimeout(600);
  await screenshot(page, 'best-2-grid-after-reload');
  const seen = await pictures.canvasPicture(page);
  // The grid as the native program shows it with the same pref.dat in its directory.
  const withBest = await native.runHeadless(rings, path.join(runDir, 'bmp'),
    'seed 0\n- x2\nF\n- x40\n', [42], Buffer.from(stored, 'base64'));
  const expected = pictures.decodeSnapshot(withBest.snapshots[0]);
  const againstBest = pictures.sameFraction(seen, expected);
  const againstNone = pictures.sameFraction(seen, references.grid0);
  assert.ok(againstBest > 0.99 && againstBest > againstNone, againstBest + ' ' + againstNone);
  assert.strictEqual(await kept.storedScores(page), stored);
  await context.close();
});
