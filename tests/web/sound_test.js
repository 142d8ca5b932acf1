// The page's sound: the worker renders every clip exactly as the desktop's generator writes it
// (build/run/sound/NAME.wav), and once a key has been pressed the page's audio output plays
// the game's cues.
//
// Usage: node sound_test.js RUN_DIR WEB_DIR SOURCE_DIR
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const [runDir, webDir, sourceDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
prerequisites.need([
  [path.join(runDir, 'sound'), 'the sounds are not generated'],
  ...prerequisites.webFiles(webDir),
]);

const { serve, openBrowser, openPage } = require('./lib/harness');
const hearing = require('./lib/hearing');

// The clips in the game's order, as the generator names their files.
function clipNames() {
  const header = fs.readFileSync(path.join(sourceDir, 'src/platform/sound/sound_clips.h'), 'utf8');
  const list = /clipNames\[ClipCount\] = \{([^}]*)\}/.exec(header)[1];
  return Array.from(list.matchAll(/"([a-z0-9]+)"/g), (m) => m[1]);
}

// The samples of a 16-bit PCM WAV file.
function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString('latin1', at, at + 4) === 'data') {
      return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8,
        bytes.byteOffset + at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(file + ' has no data');
}

let server;
let browser;
before(async () => {
  server = await serve(webDir);
  browser = await openBrowser();
});
after(async () => {
  await browser.close();
  server.close();
});

test('the worker renders every clip it is asked for as the generator writes it', async () => {
  const names = clipNames();
  assert.ok(names.length > 40, names.join(' '));
  const page = await openPage(browser, server.url + 'index.html?replay');
  await page.evaluate(() => window.ringsReady);
  // Asked for one by one, each answered in turn; the samples are compared by their SHA-256,
  // so that the music's megabytes stay in the page.
  const digests = await page.evaluate((count) => new Promise((resolve, reject) => {
    const digests = [];
    const worker = new Worker('sound-worker.js');
    worker.onerror = (error) => reject(new Error(error.message));
    worker.onmessage = async (message) => {
      const { clip, samples } = message.data;
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', samples.buffer));
      digests[clip] = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
      if (digests.filter(Boolean).length === count) {
        worker.terminate();
        resolve(digests);
      }
    };
    for (let clip = count - 1; clip >= 0; --clip) {
      worker.postMessage({ clip });
    }
  }), names.length);
  assert.strictEqual(digests.length, names.length);
  names.forEach((name, clip) => {
    const expected = crypto.createHash('sha256')
      .update(Buffer.from(wavSamples(path.join(runDir, 'sound', name + '.wav')).buffer))
      .digest('hex');
    assert.strictEqual(digests[clip], expected, name);
  });
  await page.close();
});

test('after a key press the page plays the game\'s cues', async () => {
  const context = await browser.newContext();
  await context.addInitScript(hearing.listenToOutput);
  // Notes which clips the page asks its worker for, and when a worker is ended.
  await context.addInitScript(() => {
    window.askedClips = [];
    window.workersEnded = 0;
    window.Worker = class extends window.Worker {
      postMessage(message, ...rest) {
        window.askedClips.push(message.clip);
        return super.postMessage(message, ...rest);
      }
      terminate() {
        window.workersEnded += 1;
        return super.terminate();
      }
    };
  });
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  const hold = async (key) => {
    await page.keyboard.down(key);
    await page.waitForTimeout(120);
    await page.keyboard.up(key);
  };
  await hold('KeyZ');
  await page.waitForFunction(() => window.ringsStatus().scene === 'select');
  await page.waitForTimeout(3000); // the worker renders the clips
  // The grid's music, asked for before its loop had come, plays once it is there.
  await page.evaluate(() => { window.heardPeak = 0; });
  await page.waitForFunction(() => window.heardPeak > 0.02, null, { timeout: 3000 });
  await hold('ArrowRight'); // the cursor's tick
  await page.waitForFunction(() => window.heardPeak > 0.05, null, { timeout: 3000 });
  await hold('KeyM'); // muted: the next tick is not heard
  await page.waitForTimeout(400);
  await page.evaluate(() => { window.heardPeak = 0; });
  await hold('ArrowLeft');
  await page.waitForTimeout(600);
  assert.strictEqual(await page.evaluate(() => window.heardPeak), 0, 'M mutes');
  // Every effect and the menus' theme were asked for, none of the stages' music; once all had
  // come the worker was ended. Starting stage 1 asks for its bed and lead alone.
  const names = clipNames();
  const askedNames = async () => (await page.evaluate(() => window.askedClips)).map((c) => names[c]);
  const music = ['menu', 'tallyloop', 'stage1', 'stage2', 'stage3', 'stage4', 'lead1', 'lead2',
    'lead3', 'lead4'];
  const effects = names.filter((name) => !music.includes(name));
  await page.waitForFunction(() => window.workersEnded >= 1, null, { timeout: 10000 });
  assert.deepStrictEqual((await askedNames()).sort(), [...effects, 'menu'].sort());
  await hold('KeyZ');
  await page.waitForFunction(() => window.ringsStatus().scene === 'game');
  await page.waitForFunction(() => window.workersEnded >= 2, null, { timeout: 10000 });
  assert.deepStrictEqual((await askedNames()).slice(-2), ['stage1', 'lead1']);
  assert.strictEqual((await askedNames()).length, effects.length + 3);
  await context.close();
});
