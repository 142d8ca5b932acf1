// Decodes the PNG screenshots Chromium takes (8 bits a channel, RGB or RGBA, not interlaced)
// into RGB triples, top row first.
'use strict';

const zlib = require('zlib');

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes one row's filter in place; `prior` is the row above, already undone.
function unfilter(type, row, prior, channels) {
  for (let i = 0; i < row.length; ++i) {
    const a = i >= channels ? row[i - channels] : 0;
    const b = prior ? prior[i] : 0;
    const c = prior && i >= channels ? prior[i - channels] : 0;
    let add = 0;
    switch (type) {
    case 1: add = a; break;
    case 2: add = b; break;
    case 3: add = (a + b) >> 1; break;
    case 4: add = paeth(a, b, c); break;
    default: break;
    }
    row[i] = (row[i] + add) & 0xff;
  }
}

function decodePng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) {
        throw new Error('png: only 8-bit RGB or RGBA without interlace');
      }
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = new Uint8Array(width * height * 3);
  let prior = null;
  for (let y = 0; y < height; ++y) {
    const start = y * (stride + 1);
    const row = raw.subarray(start + 1, start + 1 + stride);
    unfilter(raw[start], row, prior, channels);
    for (let x = 0; x < width; ++x) {
      rgb.set(row.subarray(x * channels, x * channels + 3), (y * width + x) * 3);
    }
    prior = row;
  }
  return { width, height, rgb };
}

module.exports = { decodePng };
