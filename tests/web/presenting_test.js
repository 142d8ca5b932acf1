// How the page puts the picture on the canvas, in headless Chromium: with WebGL when there is
// one (so the other browser checks see that path) and with a 2D canvas when asked, as a browser
// without WebGL does; WebGL widens every one of the 65 536 RGB565 values as the window and the
// snapshots do (each channel's top bits repeated), whatever the back buffer's row pitch; and the
// two paths show the same pixels frame for frame through the title, the grid, a stage played
// with Fire held and its pause card, on a clock the test moves by hand.
//
// Usage: node presenting_test.js WEB_DIR
'use strict';

const assert = require('assert');
const path = require('path');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const webDir = path.resolve(process.argv[2]);
prerequisites.need(prerequisites.webFiles(webDir));

const { serve, openBrowser, openPage } = require('./lib/harness');
const pictures = require('./lib/pictures');

const FramePeriod = 30; // milliseconds
const StartTime = 1.5e12; // the pages' clock, the same in each, so the same seed

let server;
let browser;
before(async () => {
  server = await serve(webDir);
  browser = await openBrowser();
});
after(async () => {
  if (browser) {
    await browser.close();
  }
  if (server) {
    server.close();
  }
});

// The widening worked out by hand: a channel of n bits becomes 8 bits by repeating its top bits
// below it, so 0 stays 0 and the largest value 255.
function widened(value) {
  const r = value >> 11;
  const g = (value >> 5) & 63;
  const b = value & 31;
  return [(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)];
}

test('the page draws with WebGL, and in 2D when asked', async () => {
  for (const [query, kind] of [['', 'webgl'], ['?present=2d', '2d']]) {
    const page = await openPage(browser, server.url + query);
    await page.evaluate(() => window.ringsReady);
    assert.strictEqual(await page.evaluate(() => document.getElementById('screen').dataset.present),
      kind, query);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  }
});

test('WebGL widens every RGB565 value as the snapshots do, at any row pitch', async () => {
  const page = await openPage(browser, server.url + '?replay');
  await page.evaluate(() => window.ringsReady);
  // 640 x 480 pixels hold every value more than four times over: pixel i is i * 7 modulo 65536
  // (7 is odd, so each run of 65536 pixels has each value once). Row padding holds 0xFFFF.
  for (const pitch of [640, 648]) {
    const kind = await page.evaluate((rowPitch) => {
      const canvas = document.createElement('canvas');
      canvas.id = 'probe' + rowPitch;
      canvas.width = 640;
      canvas.height = 480;
      document.body.appendChild(canvas);
      const presenter = window.ringsPresenter(canvas);
      const pixels = new Uint16Array(rowPitch * 480).fill(0xffff);
      for (let y = 0; y < 480; ++y) {
        for (let x = 0; x < 640; ++x) {
          pixels[y * rowPitch + x] = ((y * 640 + x) * 7) & 0xffff;
        }
      }
      if (presenter.kind === 'webgl') {
        presenter.show565(pixels, rowPitch, 640, 480);
      }
      return presenter.kind;
    }, pitch);
    assert.strictEqual(kind, 'webgl');
    const seen = await pictures.canvasPicture(page, 'probe' + pitch);
    const wrong = [];
    for (let i = 0; i < 640 * 480 && wrong.length < 5; ++i) {
      const value = (i * 7) & 0xffff;
      const expected = widened(value);
      const got = [seen[i * 3], seen[i * 3 + 1], seen[i * 3 + 2]];
      if (got.some((channel, c) => channel !== expected[c])) {
        wrong.push({ at: [i % 640, Math.floor(i / 640)], value: value.toString(16), got, expected });
      }
    }
    assert.deepStrictEqual(wrong, [], 'pitch ' + pitch);
  }
  await page.close();
});

// Keys held while the hand-moved clock runs the frames; `picture` marks the frames compared.
const Steps = [
  { frames: 200, picture: 'title' },
  { keys: ['KeyZ'], frames: 2 },
  { frames: 40, picture: 'grid', scene: 'select' },
  { keys: ['ArrowDown'], frames: 2 },
  { frames: 2 },
  { keys: ['ArrowRight'], frames: 2 },
  { frames: 2 },
  { keys: ['ArrowRight'], frames: 2 },
  { frames: 30, picture: 'grid on stage 7' },
  { keys: ['KeyZ'], frames: 100, picture: 'stage 7 starting', scene: 'game' },
  { keys: ['KeyZ', 'ArrowUp'], frames: 60 },
  { keys: ['KeyZ', 'ArrowDown'], frames: 120, picture: 'stage 7 with Fire held' },
  { keys: ['KeyP'], frames: 2 },
  { frames: 10, picture: 'stage 7 paused' },
];

async function playSteps(query) {
  const context = await browser.newContext();
  await context.clock.install({ time: StartTime });
  await context.clock.pauseAt(StartTime + 1000); // no frame runs but those the steps run
  const page = await openPage(browser, server.url + query, context);
  await page.evaluate(() => window.ringsReady);
  const seen = [];
  for (const step of Steps) {
    for (const key of step.keys || []) {
      await page.keyboard.down(key);
    }
    await page.clock.runFor(step.frames * FramePeriod);
    for (const key of step.keys || []) {
      await page.keyboard.up(key);
    }
    const { scene } = await page.evaluate(() => window.ringsStatus());
    if (step.scene) {
      assert.strictEqual(scene, step.scene, query + ' ' + step.picture);
    }
    if (step.picture) {
      seen.push(await pictures.canvasPicture(page));
    }
  }
  const kind = await page.evaluate(() => document.getElementById('screen').dataset.present);
  assert.deepStrictEqual(page.problems, []);
  await context.close();
  return { kind, seen };
}

test('the 2D canvas and WebGL show the same frames', async () => {
  const webgl = await playSteps('');
  const plain = await playSteps('?present=2d');
  assert.deepStrictEqual([webgl.kind, plain.kind], ['webgl', '2d']);
  const names = Steps.filter((step) => step.picture).map((step) => step.picture);
  names.forEach((name, i) => {
    assert.strictEqual(pictures.differing(webgl.seen[i], plain.seen[i]), 0, name);
    if (i > 0) {
      assert.ok(pictures.differing(webgl.seen[i], webgl.seen[i - 1]) > 0, name + ' moved on');
    }
  });
});
