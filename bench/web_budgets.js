// The page's budgets, measured in headless Chromium on this machine, each beside a baseline run
// in turns with it:
//   transfer      the bytes a static server that compresses nothing sends, navigation to the
//                 first title frame                                             <= 1.5 MB
//   first frame   navigation to the first title frame at 20 Mbit/s with 20 ms round trips
//                 (Chromium's network emulation), median of 5 loads; beside it the same loads
//                 unthrottled                                                   <= 1.5 s
//   frame work    the renderer's main-thread time per frame (every task: the game's slot, the
//                 page's scripts, the canvas's commit to the compositor, painting) at the
//                 busiest frames of the crowd scripts (bench/scripts/crowd-*.txt: stage 19 up to
//                 199 rings, stage 7 up to 194), played by the page's watch mode with its sound
//                 on: the mean over the span of 3 rounds, from Chromium's own task clock (CDP
//                 Performance.getMetrics); and the slot alone (update, draw, sound, present),
//                 from performance.now(), which the page served cross-origin isolated reads to
//                 5 us. Beside it, in turns: the 2D canvas (?present=2d), and the native
//                 headless program drawing the same frames (11 runs; the span's time from the
//                 modification times of snapshots written before and at its end, less one
//                 frame and snapshot). Both in Chromium as the tests run it (software
//                 compositing, WebGL read back for it) and with SwiftShader taken as the GPU
//                 (GPU compositing, as on a machine with a graphics card)      <= 1.5 ms
//   frame period  mean over the spans                                       30.0 +- 0.3 ms
//
// Usage: node bench/web_budgets.js [WEB_DIR [RINGS_BINARY RUN_DIR]]
// (defaults: build/web, build/run/rings, build/run). Exits 1 when a budget is missed.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const rings = path.resolve(process.argv[3] || path.join(root, 'build/run/rings'));
const runDir = path.resolve(process.argv[4] || path.join(root, 'build/run'));
const { serve, openBrowser } = require('../tests/web/lib/harness');

const TransferBudget = 1.5e6;
const FirstFrameBudget = 1500;
const FrameWorkBudget = 1.5;
const PeriodBudget = [29.7, 30.3];
const Loads = 5;
const Rounds = 3;
const NativeRuns = 11;
const FramePeriod = 30;
// 20 Mbit/s each way, 20 ms round trips.
const Emulated = { offline: false, latency: 20, downloadThroughput: 20e6 / 8,
  uploadThroughput: 20e6 / 8 };
// The busiest span: the frames around the most rings with at most this many fewer.
const CrowdMargin = 15;
const Crowds = ['crowd-19.txt', 'crowd-7.txt'];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function mean(values) {
  return values.reduce((sum, v) => sum + v, 0) / values.length;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// --- Transfer and first frame ---------------------------------------------------------------

async function load(browser, url, emulated) {
  const context = await browser.newContext(); // nothing cached from the load before
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  await session.send('Network.enable');
  if (emulated) {
    await session.send('Network.emulateNetworkConditions', Emulated);
  }
  await page.goto(url);
  await page.evaluate(() => window.ringsReady);
  const time = await page.evaluate(() =>
    performance.getEntriesByName('rings first frame')[0].startTime);
  await context.close();
  return time;
}

async function loading(browser, check) {
  const server = await serve(webDir);
  await load(browser, server.url, false);
  const files = server.requests.filter((request) => request.bytes > 0);
  for (const { name, bytes } of files) {
    console.log('      ' + name.padEnd(20) + String(bytes).padStart(9) + ' bytes');
  }
  const sent = files.reduce((sum, request) => sum + request.bytes, 0);
  check(sent <= TransferBudget, 'transfer to the first title frame: ' + (sent / 1e6).toFixed(3) +
    ' MB from a static server that compresses nothing (budget 1.5)');
  const times = { emulated: [], plain: [] };
  for (let i = 0; i < Loads; ++i) {
    times.emulated.push(await load(browser, server.url, true));
    times.plain.push(await load(browser, server.url, false));
  }
  server.close();
  const list = (values) => values.map((t) => t.toFixed(0)).join(', ');
  check(median(times.emulated) <= FirstFrameBudget, 'first title frame at 20 Mbit/s, 20 ms: ' +
    'median ' + median(times.emulated).toFixed(0) + ' ms of ' + list(times.emulated) +
    ' (budget 1500); unthrottled ' + median(times.plain).toFixed(0) + ' ms of ' +
    list(times.plain));
}

// --- The crowd scripts ----------------------------------------------------------------------

// The script's lines as [text, frames], a seed line taking none.
function scriptLines(text) {
  return text.split('\n').filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => {
      const m = /^\s*([-A-Za-z]+)(?:\s+x(\d+))?\s*$/.exec(line);
      return m && !line.startsWith('seed') ? [m[1], Number(m[2] || 1)] : [line, 0];
    });
}

// The script's first `frames` frames.
function cutScript(text, frames) {
  const out = [];
  let left = frames;
  for (const [line, count] of scriptLines(text)) {
    if (count === 0) {
      out.push(line);
      continue;
    }
    if (left === 0) {
      break;
    }
    const taken = Math.min(count, left);
    out.push(line + (taken > 1 ? ' x' + taken : ''));
    left -= taken;
  }
  return out.join('\n') + '\n';
}

function nativeDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rings-budget-'));
  fs.symlinkSync(path.join(runDir, 'bmp'), path.join(dir, 'bmp'));
  return dir;
}

// The ring count of each frame, from the native trace.
function ringCounts(text) {
  const dir = nativeDir();
  fs.writeFileSync(path.join(dir, 'script'), text);
  execFileSync(rings, ['--headless', '--input', 'script', '--trace', 'trace'], { cwd: dir });
  const counts = fs.readFileSync(path.join(dir, 'trace'), 'utf8').trim().split('\n')
    .map((line) => {
      const m = /"ringCount":(\d+)/.exec(line);
      return m ? Number(m[1]) : 0;
    });
  fs.rmSync(dir, { recursive: true, force: true });
  return counts;
}

// The contiguous frames around the most rings with at least the most less the margin.
function busiestSpan(counts) {
  const most = Math.max(...counts);
  const peak = counts.indexOf(most);
  let first = peak;
  let last = peak;
  while (first > 0 && counts[first - 1] >= most - CrowdMargin) {
    --first;
  }
  while (last + 1 < counts.length && counts[last + 1] >= most - CrowdMargin) {
    ++last;
  }
  return { most, first, last, least: Math.min(...counts.slice(first, last + 1)) };
}

// Milliseconds a frame of the span takes the native program, drawing it: snapshots of the frame
// before the span, its first and its last are each written as soon as drawn, so the times
// between their files' modifications are one frame and a snapshot, then the rest of the span
// and a snapshot. Median of the runs.
function nativeFrameTime(text, span) {
  const dir = nativeDir();
  fs.writeFileSync(path.join(dir, 'script'), text);
  const frames = [span.first - 1, span.first, span.last];
  const perFrame = [];
  for (let run = 0; run < NativeRuns; ++run) {
    const args = ['--headless', '--input', 'script'];
    frames.forEach((frame, i) => args.push('--snapshot', frame + ':' + i + '.bmp'));
    execFileSync(rings, args, { cwd: dir });
    const [before, first, last] = frames.map((frame, i) =>
      fs.statSync(path.join(dir, i + '.bmp'), { bigint: true }).mtimeNs);
    perFrame.push(Number((last - first) - (first - before)) / 1e6 / (span.last - span.first - 1));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return median(perFrame);
}

// --- Frame work -----------------------------------------------------------------------------

// The page's folder, cross-origin isolated (so performance.now() is fine-grained), and the
// crowd scripts as runs the watch mode fetches, as a board would hand them out.
function serveWatchable(runs) {
  const isolated = { 'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp' };
  const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript',
    '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    const run = /^\/api\/runs\/([a-z0-9-]+)(\/recording)?$/.exec(name);
    if (run && runs[run[1]] !== undefined) {
      response.writeHead(200, { ...isolated,
        'Content-Type': run[2] ? 'text/plain' : 'application/json' });
      response.end(run[2] ? runs[run[1]] : JSON.stringify({ run: run[1], stage: 0,
        state: 'pending', player: { name: 'bench' } }));
      return;
    }
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) ||
      !fs.statSync(file).isFile()) {
      response.writeHead(404, isolated);
      response.end();
      return;
    }
    response.writeHead(200, { ...isolated,
      'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: 'http://127.0.0.1:' + server.address().port + '/', close: () => server.close() }));
  });
}

async function frameCount(page) {
  return page.evaluate(() => window.ringsStatus().frame);
}

async function taskSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

// One watched run of a crowd script: the main thread's task time per frame over the span
// (frames counted from 1 as the page counts them), the slots' own times, and the period.
async function watchRound(browser, url, id, span, query) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  await page.goto(url + '?watch=' + id + query);
  await page.evaluate(() => window.ringsReady);
  const isolated = await page.evaluate(() => window.crossOriginIsolated);
  await page.keyboard.press('Shift'); // a key opens the sound, as for a player
  while (await frameCount(page) < span.first) {
    await sleep(FramePeriod / 2);
  }
  const [startFrame, startTask] = [await frameCount(page), await taskSeconds(session)];
  await sleep((span.last + 1 - startFrame) * FramePeriod);
  const [endTask, endFrame] = [await taskSeconds(session), await frameCount(page)];
  const times = await page.evaluate(() => window.ringsFrameTimes());
  const kind = await page.evaluate(() => document.getElementById('screen').dataset.present);
  await context.close();
  const slots = times.filter((t) => t.frame > span.first && t.frame <= span.last + 1);
  return {
    kind,
    isolated,
    task: (endTask - startTask) * 1000 / (endFrame - startFrame),
    slots: slots.map((t) => t.work),
    periods: slots.slice(1).map((t, i) => t.at - slots[i].at),
  };
}

// The finest step performance.now() takes in the page.
async function timerStep(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url + '?replay');
  const step = await page.evaluate(() => {
    let finest = Infinity;
    let last = performance.now();
    for (let i = 0; i < 200000; ++i) {
      const now = performance.now();
      if (now > last) {
        finest = Math.min(finest, now - last);
        last = now;
      }
    }
    return finest;
  });
  await context.close();
  return step;
}

// Chromium as the tests run it, and with SwiftShader taken for a GPU.
const Browsers = [
  { name: 'headless', args: [] },
  { name: 'GPU compositing',
    args: ['--ignore-gpu-blocklist', '--enable-unsafe-swiftshader', '--use-angle=swiftshader'] },
];

function crowdRuns() {
  return Crowds.map((file) => {
    const text = fs.readFileSync(path.join(__dirname, 'scripts', file), 'utf8');
    const span = busiestSpan(ringCounts(text));
    return { id: path.basename(file, '.txt'), text, span, nativeMs: nativeFrameTime(text, span) };
  });
}

async function crowdWork(browser, server, crowd, check, label) {
  const { id, span, nativeMs } = crowd;
  const rounds = { webgl: [], '2d': [] };
  for (let round = 0; round < Rounds; ++round) {
    rounds.webgl.push(await watchRound(browser, server.url, id, span, ''));
    rounds['2d'].push(await watchRound(browser, server.url, id, span, '&present=2d'));
  }
  const [gl, plain] = [rounds.webgl, rounds['2d']];
  const task = mean(gl.map((r) => r.task));
  const plainTask = mean(plain.map((r) => r.task));
  const slot = mean(gl.flatMap((r) => r.slots));
  const plainSlot = mean(plain.flatMap((r) => r.slots));
  console.log('      ' + label + ', ' + id + ': frames ' + span.first + '-' + span.last + ' (' +
    span.least + '-' + span.most + ' rings), ' + gl[0].kind + ' beside ' + plain[0].kind +
    ', cross-origin isolated ' + gl[0].isolated);
  check(task <= FrameWorkBudget && gl[0].kind === 'webgl', label + ', ' + id +
    ': main thread ' + task.toFixed(2) + ' ms a frame (rounds ' +
    gl.map((r) => r.task.toFixed(2)).join(', ') + '; budget 1.5); 2D canvas ' +
    plainTask.toFixed(2) + ' ms, WebGL/2D ' + (task / plainTask).toFixed(2) + ', page/native ' +
    (task / nativeMs).toFixed(0));
  console.log('      ' + label + ', ' + id + ': the slot ' + slot.toFixed(3) + ' ms, 2D ' +
    plainSlot.toFixed(3) + ' ms; native headless ' + nativeMs.toFixed(3) +
    ' ms a frame drawn; slot/native ' + (slot / nativeMs).toFixed(1));
  return gl.flatMap((r) => r.periods);
}

async function frameWork(check) {
  const crowds = crowdRuns();
  const runs = {};
  for (const { id, text, span } of crowds) {
    runs[id] = cutScript(text, span.last + 10);
  }
  const server = await serveWatchable(runs);
  const periods = [];
  for (const { name, args } of Browsers) {
    const browser = await openBrowser(args);
    try {
      console.log('      ' + name + ': performance.now() steps of ' +
        ((await timerStep(browser, server.url)) * 1000).toFixed(1) + ' us in the page');
      for (const crowd of crowds) {
        periods.push(...await crowdWork(browser, server, crowd, check, name));
      }
    } finally {
      await browser.close();
    }
  }
  server.close();
  const period = mean(periods);
  check(period >= PeriodBudget[0] && period <= PeriodBudget[1], 'frame period: mean ' +
    period.toFixed(2) + ' ms over ' + periods.length + ', shortest ' +
    Math.min(...periods).toFixed(1) + ', longest ' + Math.max(...periods).toFixed(1) +
    ' (budget 30.0 +- 0.3)');
}

(async () => {
  let failed = false;
  const check = (ok, line) => {
    console.log((ok ? 'ok    ' : 'OVER  ') + line);
    failed = failed || !ok;
  };
  const browser = await openBrowser();
  try {
    await loading(browser, check);
  } finally {
    await browser.close();
  }
  await frameWork(check);
  process.exit(failed ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
