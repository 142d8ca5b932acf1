// Playing the live page with real key events, for the browser checks that play it.
'use strict';

function status(page) {
  return page.evaluate(() => window.ringsStatus());
}

function waitForScene(page, scene, timeout = 5000) {
  return page.waitForFunction((name) => window.ringsStatus().scene === name, scene, { timeout });
}

async function framesAdvance(page, count) {
  const start = (await status(page)).frame;
  await page.waitForFunction((n) => window.ringsStatus().frame >= n, start + count);
}

// Held long enough for the game to sample it: buttons are read once a frame, as on the desktop.
async function tap(page, key, holdMs = 120) {
  await page.keyboard.down(key);
  await page.waitForTimeout(holdMs);
  await page.keyboard.up(key);
}

// From the title, stage 0 cleared as the whole-run checks do it: Fire held from the start, a
// step down out of the first sparks after two shots, Fire until the last ring is gone. Returns
// once the tally shows, Fire let go.
async function clearStageZero(page) {
  // A press the title has not seen yet (a page still busy starting) is pressed again.
  for (let tries = 0; (await status(page)).scene !== 'select'; ++tries) {
    if (tries === 10) {
      throw new Error('the title never left: ' + JSON.stringify(await status(page)));
    }
    await tap(page, 'KeyZ');
    await page.waitForTimeout(200);
  }
  await page.keyboard.down('KeyZ');
  await waitForScene(page, 'game');
  await framesAdvance(page, 66);
  await page.keyboard.down('ArrowDown');
  await framesAdvance(page, 10);
  await page.keyboard.up('ArrowDown');
  await waitForScene(page, 'result', 30000);
  await page.keyboard.up('KeyZ');
}

module.exports = { status, waitForScene, framesAdvance, tap, clearStageZero };
