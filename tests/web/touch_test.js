// A phone (390 x 844 CSS pixels at 3 device pixels each, touch only) plays the page with real
// touch events: Fire on the title opens the grid, Fire starts stage 0, the pad steers up and
// right and then down while a second finger holds Fire, Pause stops the frames and goes on,
// Back leaves the stage and then quits. The page's recording of that run replays natively to
// the trace the page's own replay gives, and shows what the fingers did. Sound runs after the
// first tap even where the browser lets only a gesture start it; the page does not scroll.
// Held sideways, the controls sit beside the picture and a stage is cleared by touch.
//
// Usage: node touch_test.js RINGS_BINARY RUN_DIR WEB_DIR [SCREENSHOT_DIR]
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

const shotDir = process.argv[5] ? path.resolve(process.argv[5]) : native.temporaryDirectory('touch');
fs.mkdirSync(shotDir, { recursive: true });

let server;
let browser;

before(async () => {
  server = await serve(webDir);
  // As on a phone: sound may start only inside a tap, click or key press.
  browser = await openBrowser(['--autoplay-policy=user-gesture-required']);
});

after(async () => {
  if (browser) {
    await browser.close();
  }
  if (server) {
    server.close();
  }
});

function status(page) {
  return page.evaluate(() => window.ringsStatus());
}

async function framesAdvance(page, count) {
  const start = (await status(page)).frame;
  await page.waitForFunction((n) => window.ringsStatus().frame >= n, start + count,
    { timeout: 20000 });
}

function waitForScene(page, scene) {
  return page.waitForFunction((name) => window.ringsStatus().scene === name, scene,
    { timeout: 10000 });
}

// The middle of a control and its radius, in CSS pixels.
function control(page, id) {
  return page.evaluate((name) => {
    const box = document.getElementById(name).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, r: box.width / 2 };
  }, id);
}

class Fingers {
  constructor(session) {
    this.session = session;
    this.down = new Map(); // id -> point
  }

  // A start or move lists every finger down; an end lists the fingers that leave.
  send(type, points = this.down) {
    const touchPoints = [...points].map(([id, p]) => ({ x: p.x, y: p.y, id }));
    return this.session.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  place(id, point) {
    const type = this.down.has(id) ? 'touchMove' : 'touchStart';
    this.down.set(id, point);
    return this.send(type);
  }

  lift(id) {
    const point = this.down.get(id);
    this.down.delete(id);
    return this.send('touchEnd', [[id, point]]);
  }
}

// One finger on the control and off again after a few frames, as a thumb's tap is.
async function tap(page, fingers, id) {
  const at = await control(page, id);
  await fingers.place(9, at);
  await page.waitForTimeout(120);
  await fingers.lift(9);
}

async function screenshot(page, name) {
  await page.screenshot({ path: path.join(shotDir, name + '.png') });
}

// Facts of the trace: the scenes in the order they came, and in stage 0 where the ship went
// and whether it shot.
function traceFacts(trace) {
  const lines = trace.trim().split('\n').map((line) => JSON.parse(line));
  const scenes = [];
  for (const line of lines) {
    if (scenes[scenes.length - 1] !== line.scene) {
      scenes.push(line.scene);
    }
  }
  const play = lines.filter((line) => line.scene === 'game');
  return { frames: lines.length, scenes, play };
}

test('a phone plays by touch, and its recording replays natively', async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  const session = await context.newCDPSession(page);
  const fingers = new Fingers(session);

  const shown = await page.evaluate(() => ['pad', 'fire', 'pause', 'back', 'turn'].map((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  }));
  assert.deepStrictEqual(shown, [true, true, true, true, true], 'the controls and, upright, the hint to turn');
  const canvas = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().bottom);
  const pad = await control(page, 'pad');
  const fire = await control(page, 'fire');
  assert.ok(pad.y - pad.r >= canvas && fire.y - fire.r >= canvas, 'upright, the controls are below the picture');
  assert.ok(pad.x < 195 && fire.x > 195, 'the pad under the left thumb, Fire under the right');
  assert.strictEqual(await page.evaluate(() => window.ringsSoundState()), null);
  await screenshot(page, 'touch-1-title');

  // The first tap opens the grid and the sound.
  await tap(page, fingers, 'fire');
  await waitForScene(page, 'select');
  await page.waitForFunction(() => window.ringsSoundState() === 'running', null, { timeout: 5000 });

  await tap(page, fingers, 'fire');
  await waitForScene(page, 'game');
  await framesAdvance(page, 60); // the Ready card's 56 frames are over
  // Two fingers: the pad pushed up and to the right, Fire held; then the pad pulled down.
  const upRight = { x: pad.x + 0.7 * pad.r, y: pad.y - 0.7 * pad.r };
  await fingers.place(1, upRight);
  await fingers.place(2, fire);
  await framesAdvance(page, 20);
  await screenshot(page, 'touch-2-steer-and-fire');
  await fingers.place(1, { x: pad.x + 0.05 * pad.r, y: pad.y + 0.8 * pad.r });
  await framesAdvance(page, 10);
  await fingers.lift(1);
  await fingers.lift(2);
  const scroll = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
  assert.deepStrictEqual(scroll, [0, 0, 1], 'the page neither scrolled nor zoomed');

  await tap(page, fingers, 'pause');
  await page.waitForTimeout(200);
  const paused = (await status(page)).frame;
  await page.waitForTimeout(500);
  assert.ok((await status(page)).frame - paused <= 1, 'no frame runs while paused');
  await screenshot(page, 'touch-3-paused');
  await tap(page, fingers, 'pause');
  await framesAdvance(page, 5);

  await tap(page, fingers, 'back');
  await waitForScene(page, 'select');
  await tap(page, fingers, 'back');
  await page.waitForFunction(() => window.ringsStatus().scene === null);
  const frames = (await status(page)).frame;
  const recording = await page.evaluate(() => window.ringsRecording());
  assert.deepStrictEqual(page.problems, []);
  await context.close();

  // Steering up and right with Fire held, then down with Fire: the recorder's letters.
  assert.match(recording, /^RUF( x\d+)?$/m, recording);
  assert.match(recording, /^DF( x\d+)?$/m, recording);
  const nativeRun = await native.runHeadless(rings, path.join(runDir, 'bmp'), recording);
  assert.strictEqual(nativeRun.code, 0, nativeRun.stderr);
  const replayPage = await openPage(browser, server.url + 'index.html?replay');
  await replayPage.evaluate(() => window.ringsReady);
  const replayed = await replayPage.evaluate((text) => window.ringsReplay(text), recording);
  await replayPage.close();
  assert.ok(replayed.trace === nativeRun.trace, 'the page replays the recording as the native program does');

  const facts = traceFacts(nativeRun.trace);
  assert.strictEqual(facts.frames, frames, 'the replay runs as many frames as the phone did');
  assert.deepStrictEqual(facts.scenes, ['title', 'select', 'game', 'select']);
  // Stage 0 starts the ship at (100, 240): it went up and right, then back down, and shot.
  const highest = facts.play.reduce((a, b) => (b.playerY < a.playerY ? b : a));
  assert.ok(highest.playerX > 100 && highest.playerY < 240, JSON.stringify([highest.playerX, highest.playerY]));
  assert.ok(facts.play[facts.play.length - 1].playerY > highest.playerY, 'then down');
  assert.ok(facts.play.some((line) => line.shotCount > 0), 'shots flew');
});

test('held sideways, a phone clears stage 0 by touch with the sound on', async () => {
  const context = await browser.newContext({
    viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  const fingers = new Fingers(await context.newCDPSession(page));
  assert.strictEqual(await page.isVisible('#turn'), false, 'held sideways, no hint to turn');
  const canvas = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect());
  const pad = await control(page, 'pad');
  const fire = await control(page, 'fire');
  assert.ok(pad.x + pad.r <= canvas.left && fire.x - fire.r >= canvas.right,
    'sideways, the pad and Fire are beside the picture');
  await tap(page, fingers, 'fire');
  await waitForScene(page, 'select');
  await page.waitForFunction(() => window.ringsSoundState() === 'running', null, { timeout: 5000 });
  // As the whole-run checks clear it: Fire held from the grid on, a step down out of the first
  // sparks after two shots, Fire until the last ring is gone.
  await fingers.place(2, fire);
  await waitForScene(page, 'game');
  await framesAdvance(page, 66);
  await fingers.place(1, { x: pad.x, y: pad.y + 0.8 * pad.r });
  await framesAdvance(page, 10);
  await fingers.lift(1);
  await page.waitForFunction(() => window.ringsStatus().scene === 'result', null, { timeout: 30000 });
  await fingers.lift(2);
  await screenshot(page, 'touch-4-cleared-sideways');
  assert.strictEqual(await page.evaluate(() => window.ringsSoundState()), 'running');
  assert.ok(await page.evaluate(() => localStorage.getItem('rings.pref.dat')), 'a best score kept');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});
