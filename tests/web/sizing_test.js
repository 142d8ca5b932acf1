// The picture's size on common screens, in headless Chromium: the canvas's CSS and device size
// and place for each viewport, worked out by hand from the desktop's rule (whole device pixels
// unless that leaves the picture below 85 % of the largest fit; the largest fit otherwise),
// applied to the area above the 30-pixel key line, each edge moved to the nearest device pixel
// that falls on Chromium's layout grid of 1/64 CSS pixel (a picture that is not a whole multiple
// shrinks to such a size); every source pixel is a uniform block of
// the screenshot when a whole scale is used, and a copy of one of its neighbours (no blending)
// when not. Also the Full-screen button, the F key and the key line on narrow screens.
//
// Usage: node sizing_test.js WEB_DIR [SCREENSHOT_DIR]
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const webDir = path.resolve(process.argv[2]);
prerequisites.need(prerequisites.webFiles(webDir));

const { serve, openBrowser, openPage } = require('./lib/harness');
const { decodePng } = require('./lib/png');
const pictures = require('./lib/pictures');
const native = require('./lib/native');

const shotDir = process.argv[3] ? path.resolve(process.argv[3]) : native.temporaryDirectory('sizing');
fs.mkdirSync(shotDir, { recursive: true });

const KeyLine = 30; // CSS pixels, on every screen of the table but the narrow portrait one

// Viewport (CSS pixels) and device pixel ratio; the picture in device pixels: its place in the
// area above the key line, and the whole scale (0: the largest fit, not whole).
const Screens = [
  // 1920 x 1050 device pixels: x2 (1280) is 91 % of the fit (1400).
  { name: '1920x1080', w: 1920, h: 1080, ratio: 1, picture: [320, 45, 1280, 960], whole: 2 },
  // 1920 x 939: x1 (640) is half the fit, 939 * 4 / 3 = 1252.
  { name: '1920x969', w: 1920, h: 969, ratio: 1, picture: [334, 0, 1252, 939], whole: 0 },
  { name: '1366x768', w: 1366, h: 768, ratio: 1, picture: [191, 0, 984, 738], whole: 0 },
  { name: '1280x720', w: 1280, h: 720, ratio: 1, picture: [180, 0, 920, 690], whole: 0 },
  // 1536 x 700 CSS pixels are 1920 x 875 device pixels: the fit is 1166 (of 1166.7) x 875; at
  // 1.25 the grid has every fifth device pixel, so 1165 x 875, centred at 377 and moved to 375.
  { name: '1536x730@1.25', w: 1536, h: 730, ratio: 1.25, picture: [375, 0, 1165, 875], whole: 0 },
  // 800 x 570 CSS pixels are 1400 x 997 (of 997.5): x2 is 96 % of the fit (1329); centred at
  // (60, 18), on every seventh device pixel at 1.75: (63, 21).
  { name: '800x600@1.75', w: 800, h: 600, ratio: 1.75, picture: [63, 21, 1280, 960], whole: 2 },
  // 640 x 480 CSS pixels are 1920 x 1440: exactly x3.
  { name: '640x510@3', w: 640, h: 510, ratio: 3, picture: [0, 0, 1920, 1440], whole: 3 },
  // A phone held sideways: 2532 x 1080, x2 is 89 % of the fit (1440); centred at 626, on every
  // third device pixel at 627.
  { name: '844x390@3-phone', w: 844, h: 390, ratio: 3, mobile: true, picture: [627, 60, 1280, 960], whole: 2 },
  // Held upright the width limits: 1170 across, 1170 * 3 / 4 = 877 (of 877.5), 876 on the grid,
  // down, centred in whatever height the key line leaves.
  { name: '390x844@3-phone', w: 390, h: 844, ratio: 3, mobile: true, picture: [0, null, 1170, 876], whole: 0 },
];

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

async function openScreen(screen) {
  const context = await browser.newContext({
    viewport: { width: screen.w, height: screen.h },
    deviceScaleFactor: screen.ratio,
    isMobile: Boolean(screen.mobile),
    hasTouch: Boolean(screen.mobile),
  });
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  return { context, page };
}

// Another tab in front makes the game inactive: frames stop with the card over the picture,
// which then holds still for the screenshot.
async function holdStill(context, page) {
  const session = await context.newCDPSession(page);
  await session.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await context.newPage();
  await other.bringToFront();
  let frame = -1;
  for (;;) {
    await page.waitForTimeout(150);
    const now = await page.evaluate(() => window.ringsStatus().frame);
    if (now === frame) {
      return;
    }
    frame = now;
  }
}

function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('bar');
    const stage = document.getElementById('stage').getBoundingClientRect();
    return {
      canvas: [canvas.left, canvas.top, canvas.width, canvas.height],
      stageHeight: stage.height,
      bar: { height: bar.getBoundingClientRect().height, overflow: bar.scrollWidth - bar.clientWidth },
      rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
    };
  });
}

// Source pixels whose device pixels are not as they should be: for a whole scale, any pixel of
// the block that differs from the source; otherwise a device pixel that is none of the source
// pixels around the one it samples.
function faultyPixels(shot, [left, top, w, h], source, whole) {
  let faults = 0;
  const at = (x, y) => (Math.min(pictures.Height - 1, Math.max(0, y)) * pictures.Width +
    Math.min(pictures.Width - 1, Math.max(0, x))) * 3;
  for (let dy = 0; dy < h; ++dy) {
    const sy = Math.floor(((dy + 0.5) * pictures.Height) / h);
    for (let dx = 0; dx < w; ++dx) {
      const sx = Math.floor(((dx + 0.5) * pictures.Width) / w);
      const d = ((top + dy) * shot.width + left + dx) * 3;
      const same = (s) => shot.rgb[d] === source[s] && shot.rgb[d + 1] === source[s + 1] &&
        shot.rgb[d + 2] === source[s + 2];
      if (whole) {
        faults += same(at(Math.floor(dx / whole), Math.floor(dy / whole))) ? 0 : 1;
        continue;
      }
      let near = false;
      for (let oy = -1; oy <= 1 && !near; ++oy) {
        for (let ox = -1; ox <= 1 && !near; ++ox) {
          near = same(at(sx + ox, sy + oy));
        }
      }
      faults += near ? 0 : 1;
    }
  }
  return faults;
}

for (const screen of Screens) {
  test('the picture on ' + screen.name, async () => {
    const { context, page } = await openScreen(screen);
    const seen = await layout(page);
    assert.strictEqual(seen.rendering, 'pixelated');
    assert.ok(seen.bar.overflow <= 0, 'the key line fits across: ' + JSON.stringify(seen.bar));
    if (!screen.mobile || screen.w > screen.h) {
      assert.strictEqual(seen.bar.height, KeyLine, 'one key line');
    } else {
      assert.ok(seen.bar.height <= 3 * KeyLine, 'the key line wraps to a few lines at most');
    }
    const [x, y0, w, h] = screen.picture;
    // Upright, the picture is centred in the height the wrapped key line leaves.
    // Upright, the picture is centred, to a device pixel or two, on a whole CSS pixel.
    const centre = (Math.floor(seen.stageHeight * screen.ratio) - h) / 2;
    const y = y0 === null ? Math.round(seen.canvas[1]) * screen.ratio : y0;
    assert.ok(y0 !== null || Math.abs(y - centre) <= screen.ratio, 'centred: ' + y + ' for ' + centre);
    const expected = [x, y, w, h].map((v) => v / screen.ratio);
    seen.canvas.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) < 0.02,
      'canvas at ' + JSON.stringify(seen.canvas) + ', expected ' + JSON.stringify(expected)));
    const share = Math.max(w / (screen.w * screen.ratio), h / (screen.h * screen.ratio));
    assert.ok(share >= 0.8, 'the picture fills ' + share.toFixed(3) + ' of the limiting side');

    await holdStill(context, page);
    const file = path.join(shotDir, 'sizing-' + screen.name + '.png');
    const png = await page.screenshot({ path: file });
    const source = await pictures.canvasPicture(page);
    const shot = decodePng(png);
    assert.deepStrictEqual([shot.width, shot.height],
      [Math.round(screen.w * screen.ratio), Math.round(screen.h * screen.ratio)]);
    const faults = faultyPixels(shot, [x, y, w, h], source, screen.whole);
    assert.strictEqual(faults, 0, faults + ' device pixels are not their source pixel\'s');
    assert.deepStrictEqual(page.problems, []);
    await context.close();
  });
}

test('the Full-screen button and F switch to full screen and back', async () => {
  const { context, page } = await openScreen(Screens[0]);
  const full = () => page.evaluate(() => document.fullscreenElement === document.documentElement);
  assert.strictEqual(await page.isVisible('#fullscreen'), true);
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.strictEqual(await full(), true);
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.strictEqual(await full(), true);
  // The game still hears its keys: Z on the title opens the grid.
  await page.keyboard.down('KeyZ');
  await page.waitForFunction(() => window.ringsStatus().scene === 'select');
  await page.keyboard.up('KeyZ');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null);
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});
