// Pictures for the browser checks: the page's canvas as the game drew it, native snapshots
// decoded, and how much of two pictures is the same.
'use strict';

const Width = 640;
const Height = 480;

// RGB triples, top row first, from the 24-bit bottom-up BMP that --snapshot writes.
function decodeSnapshot(base64) {
  const bytes = Buffer.from(base64, 'base64');
  const offset = bytes.readUInt32LE(10);
  const rgb = new Uint8Array(Width * Height * 3);
  for (let y = 0; y < Height; ++y) {
    const row = offset + (Height - 1 - y) * Width * 3;
    for (let x = 0; x < Width; ++x) {
      const at = row + x * 3;
      const out = (y * Width + x) * 3;
      rgb[out] = bytes[at + 2];
      rgb[out + 1] = bytes[at + 1];
      rgb[out + 2] = bytes[at];
    }
  }
  return rgb;
}

// What the canvas (the game's, unless another id is given) holds now, as RGB triples: copied
// onto a 2D canvas of its size to be read, whether it is drawn with WebGL or in 2D.
async function canvasPicture(page, id = 'screen') {
  const base64 = await page.evaluate((canvasId) => {
    const canvas = document.getElementById(canvasId);
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, 0, 0);
    const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 4) {
      binary += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return btoa(binary);
  }, id);
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

// Pixels that differ inside the box (right and bottom exclusive; the whole picture if none).
function differing(a, b, box = { left: 0, top: 0, right: Width, bottom: Height }) {
  let count = 0;
  for (let y = box.top; y < box.bottom; ++y) {
    for (let x = box.left; x < box.right; ++x) {
      const i = (y * Width + x) * 3;
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        ++count;
      }
    }
  }
  return count;
}

function sameFraction(a, b, box) {
  const area = box ? (box.right - box.left) * (box.bottom - box.top) : Width * Height;
  return 1 - differing(a, b, box) / area;
}

// The name of the reference the picture is most like, with every fraction for messages.
function closest(picture, references) {
  const fractions = {};
  let best = null;
  for (const [name, reference] of Object.entries(references)) {
    fractions[name] = Number(sameFraction(picture, reference).toFixed(4));
    if (best === null || fractions[name] > fractions[best]) {
      best = name;
    }
  }
  return { name: best, fractions };
}

module.exports = { decodeSnapshot, canvasPicture, differing, sameFraction, closest, Width, Height };
