// Fetches the game's code and its packed bitmaps, which scripts/web.sh stores gzipped so that a
// plain static server sends a fifth of the bytes, and unpacks them in the page. A server that
// unpacks them itself on the way (Content-Encoding: gzip) hands over the bytes as they are.
'use strict';

window.ringsLoad = (function () {
  function gzipped(bytes) {
    return bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
  }

  async function unpacked(name) {
    const file = name + '.gz';
    const response = await fetch(file);
    if (!response.ok) {
      throw new Error(file + ': ' + response.status + ' ' + response.statusText);
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (!gzipped(bytes)) {
      return bytes.buffer;
    }
    if (typeof DecompressionStream !== 'function') {
      throw new Error('this browser cannot unpack ' + file + ' (no DecompressionStream)');
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer();
  }

  // What createRings takes besides the page: the module's code and its file package.
  return async function load() {
    const [wasm, data] = await Promise.all([unpacked('rings.wasm'), unpacked('rings.data')]);
    return { wasmBinary: wasm, getPreloadedPackage: () => data };
  };
})();
