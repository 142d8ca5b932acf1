// The page's budgets, measured in headless Chromium on this machine:
//   transfer      every file of build/web gzipped (-9), together  <= 1.5 MB
//   first frame   navigation to the first title frame shown       <= 1 s   (median of 5 loads)
//   frame work    update, draw and present of one frame, median over the 300 heaviest
//                 consecutive frames of stage 17 played with keys  <= 3 ms
//   frame period  over 300 frames, mean                            30.0 +- 0.3 ms
// Side by side, the native headless program's time per frame of a script through the same
// stage (no presentation, no waiting) is given as the baseline of the frame work.
//
// Usage: node bench/web_budgets.js [WEB_DIR [RINGS_BINARY RUN_DIR]]
// (defaults: build/web, build/run/rings, build/run). Exits 1 when a budget is missed.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const rings = path.resolve(process.argv[3] || path.join(root, 'build/run/rings'));
const runDir = path.resolve(process.argv[4] || path.join(root, 'build/run'));
const { serve, openBrowser, openPage } = require('../tests/web/lib/harness');

const TransferBudget = 1.5e6;
const FirstFrameBudget = 1000;
const FrameWorkBudget = 3;
const PeriodBudget = [29.7, 30.3];
const Window = 300;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function transfer() {
  const sizes = fs.readdirSync(webDir).map((name) => {
    const bytes = fs.readFileSync(path.join(webDir, name));
    return [name, bytes.length, zlib.gzipSync(bytes, { level: 9 }).length];
  });
  return { sizes, total: sizes.reduce((sum, [, , gz]) => sum + gz, 0) };
}

async function firstFrames(browser, url) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext(); // nothing cached from the load before
    const page = await openPage(browser, url, context);
    await page.evaluate(() => window.ringsReady);
    times.push(await page.evaluate(() =>
      performance.getEntriesByName('rings first frame')[0].startTime));
    await context.close();
  }
  return times;
}

async function hold(page, key, frames) {
  await page.keyboard.down(key);
  await advance(page, frames);
  await page.keyboard.up(key);
}

async function advance(page, frames) {
  const start = await page.evaluate(() => window.ringsStatus().frame);
  await page.waitForFunction((n) => window.ringsStatus().frame >= n, start + frames,
    { timeout: 60000 });
}

// Stage 17 has every kind of ring on the field at once. Fire is held throughout and the ship
// weaves up and down, as a player would, until the stage is over or a thousand frames have run.
async function playHeavyStage(browser, url) {
  const context = await browser.newContext();
  const page = await openPage(browser, url, context);
  await page.evaluate(() => window.ringsReady);
  await hold(page, 'KeyZ', 2);
  await page.waitForFunction(() => window.ringsStatus().scene === 'select');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight']) {
    await hold(page, key, 2);
    await advance(page, 2);
  }
  await page.keyboard.down('KeyZ');
  await page.waitForFunction(() => window.ringsStatus().scene === 'game');
  const first = await page.evaluate(() => window.ringsStatus().frame);
  for (let step = 0; step < 20; ++step) {
    if ((await page.evaluate(() => window.ringsStatus().scene)) !== 'game') {
      break;
    }
    await hold(page, step % 2 ? 'ArrowUp' : 'ArrowDown', 25);
    await advance(page, 25);
  }
  await page.keyboard.up('KeyZ');
  const times = await page.evaluate(() => window.ringsFrameTimes());
  const last = await page.evaluate(() => window.ringsStatus().frame);
  await context.close();
  // The frame times kept are those of the last frames run; the stage's are at their end.
  return times.slice(-(last - first));
}

function heaviestWindow(times) {
  let best = 0;
  let bestSum = -1;
  for (let start = 0; start + Window <= times.length; ++start) {
    let sum = 0;
    for (let i = start; i < start + Window; ++i) {
      sum += times[i].work;
    }
    if (sum > bestSum) {
      bestSum = sum;
      best = start;
    }
  }
  return times.slice(best, best + Window);
}

// The native program through the same stage with Fire held: seconds per frame, no waiting.
function nativeFrameTime() {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'rings-budget-'));
  fs.symlinkSync(path.join(runDir, 'bmp'), path.join(dir, 'bmp'));
  const script = 'seed 0\n- x2\nF\n- x3\nD\n-\nD\n-\nD\n-\nR\n-\nR\n-\n' +
    'F\n' + Array.from({ length: 20 }, (_, i) => (i % 2 ? 'UF' : 'DF') + ' x25\nF x25\n').join('');
  fs.writeFileSync(path.join(dir, 'script'), script);
  const runs = [];
  for (let i = 0; i < 5; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(rings, ['--headless', '--input', 'script'], { cwd: dir });
    runs.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const frames = script.split('\n').reduce((n, line) => {
    const m = /^[-LRUDF]+(?: x(\d+))?$/.exec(line.trim());
    return n + (m ? Number(m[1] || 1) : 0);
  }, 0);
  fs.rmSync(dir, { recursive: true, force: true });
  return median(runs) / frames;
}

(async () => {
  let failed = false;
  const check = (ok, line) => {
    console.log((ok ? 'ok    ' : 'OVER  ') + line);
    failed = failed || !ok;
  };

  const { sizes, total } = transfer();
  for (const [name, raw, gz] of sizes) {
    console.log('      ' + name.padEnd(17) + String(raw).padStart(9) + ' bytes, gzipped ' +
      String(gz).padStart(8));
  }
  check(total <= TransferBudget, 'transfer gzipped: ' + (total / 1e6).toFixed(3) + ' MB (budget 1.5)');

  const server = await serve(webDir);
  const browser = await openBrowser();
  try {
    const loads = await firstFrames(browser, server.url);
    check(median(loads) <= FirstFrameBudget, 'first title frame: median ' +
      median(loads).toFixed(0) + ' ms of ' + loads.map((t) => t.toFixed(0)).join(', ') +
      ' (budget 1000)');

    const stage = await playHeavyStage(browser, server.url);
    const heavy = heaviestWindow(stage);
    const work = median(heavy.map((t) => t.work));
    const nativeMs = nativeFrameTime();
    check(work <= FrameWorkBudget, 'frame work at the heaviest 300 frames of stage 17: median ' +
      work.toFixed(2) + ' ms, max ' + Math.max(...heavy.map((t) => t.work)).toFixed(2) +
      ' ms (budget 3); native headless ' + nativeMs.toFixed(3) + ' ms a frame, page/native ' +
      (work / nativeMs).toFixed(1));

    const periods = [];
    for (let i = 1; i < heavy.length; ++i) {
      periods.push(heavy[i].at - heavy[i - 1].at);
    }
    const span = stage.slice(-(Window + 1));
    const mean = (span[span.length - 1].at - span[0].at) / (span.length - 1);
    check(mean >= PeriodBudget[0] && mean <= PeriodBudget[1], 'frame period over ' +
      (span.length - 1) + ' frames: mean ' + mean.toFixed(2) + ' ms, shortest ' +
      Math.min(...periods).toFixed(1) + ', longest ' + Math.max(...periods).toFixed(1) +
      ' (budget 30.0 +- 0.3)');
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
