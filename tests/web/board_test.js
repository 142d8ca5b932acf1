// The page served by a real board (rings-board serve --web build/web, SQLite): a stage played to
// a new best with real key events, sent from the panel below the canvas, verified and ranked on
// /board; its Watch link plays the same frames as the native replay of the same recording; a
// name with markup is shown as text, never as markup. A static copy of the page shows no panel.
//
// Usage: node board_test.js RINGS_BINARY RUN_DIR WEB_DIR
'use strict';

const assert = require('assert');
const path = require('path');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const [rings, runDir, webDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const boardProgram = path.join(runDir, 'rings-board');
prerequisites.need([
  [rings, 'the native game is not built'],
  [boardProgram, 'the board is not built'],
  [path.join(runDir, 'bmp'), 'the bitmaps are not drawn'],
  ...prerequisites.webFiles(webDir),
]);

const { serve, openBrowser, openPage } = require('./lib/harness');
const native = require('./lib/native');
const pictures = require('./lib/pictures');
const { status, clearStageZero } = require('./lib/play');
const { startBoard } = require('./lib/servers');

let board;
let browser;
before(async () => {
  board = await startBoard(boardProgram, webDir);
  browser = await openBrowser();
});
after(async () => {
  if (browser) {
    await browser.close();
  }
  if (board) {
    await board.stop();
  }
});

// The watched page paused, its canvas against the native replay's snapshot of the frame it
// shows (the last one run).
async function expectNativeFrame(page, recording) {
  await page.click('#watchPause');
  await page.waitForFunction(() => document.getElementById('watching').dataset.paused === 'yes');
  const { frame } = await status(page);
  const seen = await pictures.canvasPicture(page);
  const run = await native.runHeadless(rings, path.join(runDir, 'bmp'), recording, [frame - 1]);
  assert.ok(run.snapshots[0], 'the native replay reaches frame ' + (frame - 1));
  const expected = pictures.decodeSnapshot(run.snapshots[0]);
  assert.strictEqual(pictures.differing(seen, expected), 0, 'frame ' + (frame - 1));
  await page.click('#watchPause');
  return frame;
}

test('a new best is sent from the page, verified, ranked and watched', async () => {
  const context = await browser.newContext();
  const page = await openPage(browser, board.url + 'index.html', context);
  await page.evaluate(() => window.ringsReady);
  await page.waitForFunction(() => document.getElementById('board').dataset.board === 'yes');
  assert.strictEqual(await page.isVisible('#boardSend'), false, 'nothing to send before a best');
  await clearStageZero(page);
  await page.waitForSelector('#boardSend', { state: 'visible' });
  const proof = JSON.parse(await page.evaluate(() => localStorage.getItem('rings.proof.00')));

  // Markup typed as a name is refused, and shown nowhere as markup.
  await page.fill('#boardName', '<img src=x>');
  await page.click('#boardSend');
  assert.match(await page.textContent('#boardState'), /^A name is 1 to 16/);
  assert.strictEqual(await page.locator('#board img').count(), 0);

  await page.fill('#boardName', 'Tester');
  await page.click('#boardSend');
  await page.waitForFunction(() => document.getElementById('board').dataset.state === 'verified',
    null, { timeout: 60000 });
  const run = Number(await page.evaluate(() => document.getElementById('board').dataset.run));
  assert.strictEqual(await page.textContent('#boardState'),
    'Run ' + run + ': verified, ' + proof.score + ' points, rank 1 on stage 1.');
  const player = JSON.parse(await page.evaluate(() => localStorage.getItem('rings.board.player')));
  assert.ok(Number.isInteger(player.id) && player.token.length === 64, JSON.stringify(player));
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('rings.board.name')), 'Tester');
  const recording = await (await fetch(board.url + 'api/runs/' + run + '/recording')).text();
  assert.strictEqual(recording, proof.recording, 'the board has the proof as kept');

  // Ranked on /board, with a Watch link.
  const boardPage = await openPage(browser, board.url + 'board', context);
  const row = boardPage.locator('tr', { hasText: 'Tester' });
  assert.strictEqual(await row.count(), 1);
  assert.match(await row.textContent(), new RegExp('^1Tester #' + player.id + String(proof.score)));
  const stored = await page.evaluate(() => JSON.stringify(localStorage));

  await row.locator('a', { hasText: 'Watch' }).click();
  await boardPage.waitForURL(/index\.html\?watch=/);
  await boardPage.evaluate(() => window.ringsReady);
  assert.strictEqual(await boardPage.textContent('#watchTitle'),
    'Tester · stage 1 · ' + proof.score);
  // The keys do not steer: the frames stay those of the recording.
  await boardPage.keyboard.down('ArrowUp');
  await boardPage.waitForFunction(() => window.ringsStatus().frame >= 90);
  await boardPage.keyboard.up('ArrowUp');
  const first = await expectNativeFrame(boardPage, recording);
  await boardPage.click('#watchFaster');
  await boardPage.waitForFunction(() => window.ringsStatus().frame >= 400);
  const second = await expectNativeFrame(boardPage, recording);
  assert.ok(second > first);
  await boardPage.waitForFunction((end) => window.ringsStatus().frame >= end, proof.frames,
    { timeout: 30000 });
  await boardPage.click('#watchRestart');
  await boardPage.waitForFunction(() => window.ringsStatus().frame < 100);
  await expectNativeFrame(boardPage, recording);
  assert.strictEqual(await page.evaluate(() => JSON.stringify(localStorage)), stored,
    'watching changes nothing the page keeps');
  assert.deepStrictEqual(boardPage.problems, [], 'the watched page raises no error');
  assert.deepStrictEqual([...page.foreign, ...boardPage.foreign], [], 'nothing from another host');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

test('a static copy of the page shows no board panel', async () => {
  const server = await serve(webDir);
  try {
    const page = await openPage(browser, server.url + 'index.html');
    await page.evaluate(() => window.ringsReady);
    await page.waitForTimeout(500);
    assert.strictEqual(await page.isVisible('#board'), false);
    assert.strictEqual(await page.locator('#boardSend').count(), 0);
    await page.close();
  } finally {
    server.close();
  }
});
