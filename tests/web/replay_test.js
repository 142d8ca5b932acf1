// The page's replay mode is the native headless program: every script of the whole-run,
// record-and-replay and snapshot tests, and the scripts beside this file, give the same trace,
// the same pref.dat and the same snapshots in headless Chromium as `rings --headless`; a bad
// script is turned down with the native program's own line.
//
// Usage: node replay_test.js RINGS_BINARY RUN_DIR UNIT_TEST_BINARY WEB_DIR SOURCE_DIR
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { test, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const [rings, runDir, unitTests, webDir, sourceDir] = process.argv.slice(2).map((p) => path.resolve(p));
prerequisites.need([
  [rings, 'the native game is not built'],
  [path.join(runDir, 'bmp'), 'the bitmaps are not drawn'],
  [unitTests, 'the unit tests are not built'],
  ...prerequisites.webFiles(webDir),
]);

const { serve, openBrowser, openPage } = require('./lib/harness');
const native = require('./lib/native');

// The scripts kept here, and the frames of each that are compared as snapshots (frames a run
// never reaches must be missing on both sides). The other scripts snapshot their first, middle
// and last frames and the one after the last.
const OwnSnapshots = {
  'title-through.txt': [0, 100, 239, 240],
  'grid-walk.txt': [3, 50, 80, 99],
  'clear-stage-0-crlf.txt': [0, 5, 98, 400, 730, 760, 802, 100000],
  'heavy-stage.txt': [200, 600, 1000, 1300],
  'game-over.txt': [700, 1250],
  'short-runs.txt': [0, 20, 37],
};

function ownScripts() {
  const dir = path.join(__dirname, 'scripts');
  return fs.readdirSync(dir).filter((name) => name.endsWith('.txt')).sort().map((name) => ({
    name: 'web/' + name,
    text: fs.readFileSync(path.join(dir, name), 'latin1'),
    snapshots: OwnSnapshots[name] || [],
  }));
}

// Scripts the native program refuses, each for a reason of its own.
const BadScripts = [
  ['an unknown word', 'seed 0\n- x2\nQ\n'],
  ['a count of zero', 'F x0\n'],
  ['a count above a million', 'F x1000001\n'],
  ['a count not in plain digits', 'F x+5\n'],
  ['a seed after a frame', '- x2\nseed 4\n'],
  ['a second seed', 'seed 1\nseed 2\n'],
  ['a seed out of range', 'seed 4294967296\n'],
  ['a letter twice', 'FF\n'],
  ['a lower-case letter', 'l\n'],
  ['esc with an argument', 'esc now\n'],
  ['a lone CR inside a line', 'F\rx2\n'],
  ['a byte outside ASCII in a comment', '- # caf\u00e9\n'],
  ['a control byte', '-\n\u0001\n'],
];

let server;
let browser;
after(async () => {
  if (browser) {
    await browser.close();
  }
  if (server) {
    server.close();
  }
});

// Best scores the page keeps for its player: a replay neither reads them (the traces show none)
// nor changes them. Stage 0 holds 7, the rest 0, in the stored form.
const StoredScores = Buffer.concat([Buffer.from([7, 0, 0, 0]), Buffer.alloc(76)]).toString('base64');

// The server and the browser, started by whichever test comes first.
async function start() {
  if (!server) {
    server = await serve(webDir);
    browser = await openBrowser();
  }
}

async function replayInPage(script, options) {
  await start();
  const page = await openPage(browser, server.url + 'index.html?replay', null,
    [(stored) => localStorage.setItem('rings.pref.dat', stored), StoredScores]);
  try {
    await page.evaluate(() => window.ringsReady);
    const outcome = await page.evaluate(([text, opts]) =>
      window.ringsReplay(text, opts).then((result) => ({ result }),
        (error) => ({ error: error instanceof Error ? error.message : 'not an Error: ' + error })),
    [script, options]);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('rings.pref.dat')),
      StoredScores, 'the page\'s own best scores are left as they were');
    assert.deepStrictEqual(page.foreign, [], 'the page loads nothing from another host');
    assert.deepStrictEqual(page.problems, [], 'the page raises no error');
    return outcome;
  } finally {
    await page.close();
  }
}

function firstDifference(a, b) {
  const left = a.split('\n');
  const right = b.split('\n');
  let line = 0;
  while (line < left.length && line < right.length && left[line] === right[line]) {
    ++line;
  }
  return 'first difference in line ' + (line + 1) + ':\n  native: ' + (left[line] || '(none)') +
    '\n  page:   ' + (right[line] || '(none)');
}

test('replays match the native headless runs', async (t) => {
  await start();
  const scripts = [
    ...(await native.unitTestScripts(unitTests)),
    ...native.shellTestScripts(sourceDir),
    ...ownScripts(),
  ];
  assert.ok(scripts.length >= 20, 'found only ' + scripts.length + ' scripts');
  for (const script of scripts) {
    await t.test(script.name, async () => {
      if (script.snapshots === null) {
        const run = await native.runHeadless(rings, path.join(runDir, 'bmp'), script.text);
        const frames = run.trace ? run.trace.split('\n').length - 1 : 0;
        script.snapshots = [0, Math.floor(frames / 2), Math.max(frames - 1, 0), frames];
      }
      const [expected, outcome] = await Promise.all([
        native.runHeadless(rings, path.join(runDir, 'bmp'), script.text, script.snapshots),
        replayInPage(script.text, { snapshots: script.snapshots }),
      ]);
      assert.ok(expected.code === 0 || expected.code === 3, 'native run: ' + expected.stderr);
      assert.ok(outcome.result, 'the page turned the script down: ' + outcome.error);
      const { result } = outcome;
      assert.ok(result.trace === expected.trace, firstDifference(expected.trace, result.trace));
      assert.strictEqual(result.prefDat, expected.prefDat, 'pref.dat');
      assert.strictEqual(result.snapshots.length, script.snapshots.length);
      script.snapshots.forEach((frame, i) => {
        assert.ok(result.snapshots[i] === expected.snapshots[i],
          'snapshot of frame ' + frame + (expected.snapshots[i] === null ? ' (never reached)' : ''));
      });
    });
  }
});

test('a bad script is turned down with the native line', async (t) => {
  for (const [reason, text] of BadScripts) {
    await t.test(reason, async () => {
      const [expected, outcome] = await Promise.all([
        native.runHeadless(rings, path.join(runDir, 'bmp'), text),
        replayInPage(text),
      ]);
      assert.strictEqual(expected.code, 2, 'the native program refuses it: ' + expected.stderr);
      assert.strictEqual(expected.trace, null, 'and writes no trace');
      const line = expected.stderr.replace(/\n$/, '');
      assert.ok(!line.includes('\n') && line.startsWith('rings: script:'), line);
      assert.strictEqual(outcome.error, line);
    });
  }
});

// A starting table, as a pref.dat present in the working directory: stage 0 holds 10, stored as
// 0D 0A 00 00 00, and stage 19 holds 0x01020304. The select screen shows both, and the replay
// leaves the table as it found it (no new best).
const StartingTable = Buffer.concat([Buffer.from([0x0d, 0x0a, 0, 0, 0]), Buffer.alloc(72),
  Buffer.from([4, 3, 2, 1])]);

test('a replay starts from the table given as prefDat', async () => {
  const script = 'seed 0\n- x2\nF\n- x3\n';
  const [expected, outcome] = await Promise.all([
    native.runHeadless(rings, path.join(runDir, 'bmp'), script, [3], StartingTable),
    replayInPage(script, { snapshots: [3], prefDat: StartingTable.toString('base64') }),
  ]);
  assert.ok(outcome.result, outcome.error);
  assert.ok(expected.trace.includes('"bestScores":[10,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,16909060]'),
    'the native run reads the table');
  assert.strictEqual(outcome.result.trace, expected.trace);
  assert.strictEqual(outcome.result.prefDat, StartingTable.toString('base64'));
  assert.strictEqual(outcome.result.snapshots[0], expected.snapshots[0], 'the grid shows the table');
});

// Options the page turns down before anything runs, with the line the native program gives for
// a bad --snapshot; an entry's own text never becomes part of the command line.
const BadOptions = [
  ['a frame with a path after it', { snapshots: ['5:/x'] },
    "rings: --snapshot: expected a frame number from 0, got '5:/x'"],
  ['a frame number written as text', { snapshots: ['5'] },
    "rings: --snapshot: expected a frame number from 0, got '5'"],
  ['a negative frame', { snapshots: [0, -1] },
    "rings: --snapshot: expected a frame number from 0, got '-1'"],
  ['a fraction', { snapshots: [1.5] }, "rings: --snapshot: expected a frame number from 0, got '1.5'"],
  ['a frame past 2^53', { snapshots: [2 ** 53] },
    "rings: --snapshot: expected a frame number from 0, got '9007199254740992'"],
  ['a frame with a line end', { snapshots: ['1\n2'] },
    "rings: --snapshot: expected a frame number from 0, got '1\\x0A2'"],
  ['not an array', { snapshots: '3:/tmp/x' },
    "rings: --snapshot: expected an array of frame numbers, got '3:/tmp/x'"],
  ['a table that is not base64', { prefDat: '!!' },
    "rings: prefDat: expected the base64 of a pref.dat, got '!!'"],
  ['a table that is not text', { prefDat: 80 },
    "rings: prefDat: expected the base64 of a pref.dat, got '80'"],
];

test('bad options are turned down with one line', async (t) => {
  for (const [reason, options, line] of BadOptions) {
    await t.test(reason, async () => {
      const outcome = await replayInPage('seed 0\n- x8\n', options);
      assert.strictEqual(outcome.error, line);
    });
  }
});

// Two million title frames: every line holds at least the 67 entries of the title's order, two
// characters or more each, so the trace is far more than the 536 870 888 characters a string
// may hold. The replay says so instead of handing back a part of it or nothing.
test('a trace too long for a string is turned down, saying so', async () => {
  const outcome = await replayInPage('seed 0\n- x1000000\n- x1000000\n');
  const said = /^rings: the trace is (\d+) bytes, too long to hand back as a string \(at most 536870888\)$/
    .exec(outcome.error);
  assert.ok(said, 'turned down with: ' + outcome.error);
  assert.ok(Number(said[1]) > 2000000 * 67 * 2, said[1] + ' bytes');
});
