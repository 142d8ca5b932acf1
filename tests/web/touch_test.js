// A phone (390 x 844 CSS pixels at 3 device pixels each, touch only) plays the page with real
// touch events: Fire on the title opens the grid, Fire starts stage 0, the pad steers up and
// right and then down while a second finger holds Fire, Pause stops the frames and goes on,
// Back leaves the stage and then quits. The page's recording of that run replays natively to
// the trace the page's own replay gives, and shows what the fingers did. Sound runs after the
// first tap even where the browser lets only a gesture start it; the page does not scroll.
// Held sideways, the controls sit beside the picture, a stage is cleared by touch with its
// sound heard, and the run is kept as the stage's proof as a key run is. A sound the phone
// would not start, or stopped later, starts with the next touch, key or click. On sideways
// phones of other shapes the pad and Fire cover at most the picture's edges.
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
const hearing = require('./lib/hearing');
const kept = require('./lib/kept');
const native = require('./lib/native');
const { status, waitForScene, framesAdvance } = require('./lib/play');

const shotDir = process.argv[5] ? path.resolve(process.argv[5]) : native.temporaryDirectory('touch');
fs.mkdirSync(shotDir, { recursive: true });

// 390 x 844 CSS pixels at 3 device pixels each, upright, touch only.
const Phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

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
    ...Phone,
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
  await waitForScene(page, 'game', 10000);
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
  await waitForScene(page, null, 10000);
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
    ...Phone, viewport: { width: 844, height: 390 },
  });
  await context.addInitScript(hearing.listenToOutput);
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
  await page.evaluate(() => { window.heardPeak = 0; });
  await framesAdvance(page, 66);
  await fingers.place(1, { x: pad.x, y: pad.y + 0.8 * pad.r });
  await framesAdvance(page, 10);
  await fingers.lift(1);
  await waitForScene(page, 'result', 30000);
  await fingers.lift(2);
  await screenshot(page, 'touch-4-cleared-sideways');
  assert.strictEqual(await page.evaluate(() => window.ringsSoundState()), 'running');
  // The stage's music and shots reach the output.
  const heard = await page.evaluate(() => window.heardPeak);
  assert.ok(heard > 0.05, 'the stage is heard: peak ' + heard);
  // Kept as a key run's clear is: the best in its cell, the run as the stage's proof.
  const scores = kept.decodeScores(await kept.storedScores(page));
  assert.ok(scores[0] > 0 && scores.slice(1).every((s) => s === 0), JSON.stringify(scores));
  const proofs = await kept.keptProofs(page);
  assert.deepStrictEqual(proofs.map(([key]) => key), ['rings.proof.00']);
  await kept.assertProofReplays(rings, path.join(runDir, 'bmp'), proofs[0][1], 0, scores[0]);
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

// As a phone may: the first start is refused (the context stays suspended whatever the page
// asks), and later the phone stops a running sound, as a call or another app does.
function phoneAudio() {
  const Real = window.AudioContext;
  window.phoneSound = { refuse: true, context: null };
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      window.phoneSound.context = this;
      this.suspend();
    }

    resume() {
      return window.phoneSound.refuse ? Promise.resolve() : super.resume();
    }
  };
}

function soundState(page) {
  return page.evaluate(() => window.ringsSoundState());
}

test('a sound that does not run is resumed by the next tap, key or click', async () => {
  const context = await browser.newContext(Phone);
  const page = await openPage(browser, server.url, context, [phoneAudio]);
  await page.evaluate(() => window.ringsReady);
  const fingers = new Fingers(await context.newCDPSession(page));
  await tap(page, fingers, 'fire');
  await waitForScene(page, 'select');
  await page.waitForTimeout(300);
  assert.strictEqual(await soundState(page), 'suspended', 'the first start refused');
  const picture = await control(page, 'screen'); // a touch there is no control's
  const gestures = [
    ['a tap', () => tap(page, fingers, 'screen')],
    ['a key', () => page.keyboard.press('ShiftLeft')],
    ['a click', () => page.mouse.click(picture.x, picture.y)],
  ];
  for (const [name, gesture] of gestures) {
    await page.evaluate(() => {
      window.phoneSound.refuse = false;
      return window.phoneSound.context.suspend();
    });
    await page.waitForTimeout(300);
    assert.strictEqual(await soundState(page), 'suspended', 'no gesture yet before ' + name);
    await gesture();
    await page.waitForFunction(() => window.ringsSoundState() === 'running', null, { timeout: 3000 })
      .catch(() => assert.fail(name + ' did not resume the sound'));
  }
  assert.strictEqual((await status(page)).scene, 'select', 'none of them moved the game');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

// Sideways phones of other shapes: the pad and Fire stay a thumb's size and take the black
// beside the picture, reaching over its edges only on the squarer screens. The widest strip
// they may cover is worked out from the layout: at 667 x 375 the picture, 460 pixels wide at
// the 345 the bar leaves, starts at 103.5, and the pad, 120 pixels at 12 from the edge, reaches
// 132; Fire, 96 pixels at 16 from the right, starts 8.5 pixels inside the picture's right edge.
const Sideways = [
  { width: 844, height: 390, ratio: 3, pad: 0, fire: 0 },
  { width: 932, height: 430, ratio: 3, pad: 0, fire: 0 },
  { width: 667, height: 375, ratio: 2, pad: 28.5, fire: 8.5 },
];

test('held sideways, the pad and Fire sit beside the picture or over its edges only', async () => {
  for (const shape of Sideways) {
    const context = await browser.newContext({ ...Phone,
      viewport: { width: shape.width, height: shape.height }, deviceScaleFactor: shape.ratio });
    const page = await openPage(browser, server.url, context);
    await page.evaluate(() => window.ringsReady);
    const boxes = await page.evaluate(() => Object.fromEntries(['screen', 'pad', 'fire'].map((id) =>
      [id, document.getElementById(id).getBoundingClientRect().toJSON()])));
    const { screen, pad, fire } = boxes;
    const name = shape.width + 'x' + shape.height + ' ' + JSON.stringify(boxes);
    assert.ok(pad.width >= 120 && fire.width >= 96, name);
    assert.ok(pad.left >= 0 && pad.bottom <= shape.height && fire.right <= shape.width, name);
    assert.ok(Math.max(0, pad.right - screen.left) <= shape.pad + 0.5, name);
    assert.ok(Math.max(0, screen.right - fire.left) <= shape.fire + 0.5, name);
    await context.close();
  }
});
