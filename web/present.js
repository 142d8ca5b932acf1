// Puts the game's pictures on the canvas. With WebGL the RGB565 back buffer goes up as it is, a
// 5-6-5 texture drawn with NEAREST sampling onto the canvas's own 640 x 480 pixels (the page
// scales the canvas as a whole, pixelated), and the shader widens each channel by repeating its
// top bits, as the window and the snapshots do; the GPU's own widening would round some values
// the other way. Without WebGL the game widens the picture itself into RGBA for a 2D context.
'use strict';

window.ringsPresenter = (function () {
  const Vertex = 'attribute vec2 corner; varying vec2 at;' +
    'void main() {' +
    '  at = vec2(corner.x, 1.0 - corner.y);' + // the picture's first row is the top one
    '  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);' +
    '}';
  // The texel's 5, 6 and 5 bits back from the GPU's fractions, then r << 3 | r >> 2 and
  // g << 2 | g >> 4 in floats, which hold those integers exactly.
  const Fragment = 'precision highp float; uniform sampler2D picture; varying vec2 at;' +
    'void main() {' +
    '  vec3 c = floor(texture2D(picture, at).rgb * vec3(31.0, 63.0, 31.0) + 0.5);' +
    '  vec3 wide = c * vec3(8.0, 4.0, 8.0) + floor(c / vec3(4.0, 16.0, 4.0));' +
    '  gl_FragColor = vec4(wide / 255.0, 1.0);' +
    '}';

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      throw new Error('rings: the picture shader: ' + gl.getShaderInfoLog(shader));
    }
    return shader;
  }

  // The program, the square it covers and the picture's texture, made again after a context
  // that was lost comes back.
  function prepare(gl) {
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, Vertex));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, Fragment));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      throw new Error('rings: the picture shader: ' + gl.getProgramInfoLog(program));
    }
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
    for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST],
      [gl.TEXTURE_MAG_FILTER, gl.NEAREST], [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
      [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
      gl.texParameteri(gl.TEXTURE_2D, name, value);
    }
  }

  function webgl(canvas) {
    // The drawing is kept after it is shown, so that the picture can be copied and read back
    // like a 2D canvas's (and stays while the frames stop).
    const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false,
      stencil: false, premultipliedAlpha: false, preserveDrawingBuffer: true });
    if (!gl) {
      return null;
    }
    prepare(gl);
    let size = ''; // the texture's, once it has one
    let lost = false;
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault(); // asks for it back
      lost = true;
    });
    canvas.addEventListener('webglcontextrestored', () => {
      prepare(gl);
      size = '';
      lost = false;
    });
    let rows = null; // the picture without the back buffer's row padding, when it has some
    return {
      kind: 'webgl',
      rgb565: true,
      show565(pixels, pitch, width, height) {
        if (lost) {
          return;
        }
        let packed = pixels.subarray(0, width * height);
        if (pitch !== width) {
          rows = rows && rows.length === width * height ? rows : new Uint16Array(width * height);
          for (let y = 0; y < height; ++y) {
            rows.set(pixels.subarray(y * pitch, y * pitch + width), y * width);
          }
          packed = rows;
        }
        if (size !== width + 'x' + height) {
          size = width + 'x' + height;
          gl.viewport(0, 0, width, height);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, width, height, 0, gl.RGB,
            gl.UNSIGNED_SHORT_5_6_5, packed);
        } else {
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGB,
            gl.UNSIGNED_SHORT_5_6_5, packed);
        }
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
    };
  }

  function plain(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    return {
      kind: '2d',
      rgb565: false,
      show(bytes, width, height) {
        const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4);
        context.putImageData(new ImageData(pixels, width, height), 0, 0);
      },
    };
  }

  // `kind` '2d' (the page's `?present=2d`) keeps to the 2D context, as a browser without WebGL.
  return function presenter(canvas, kind) {
    return (kind !== '2d' && webgl(canvas)) || plain(canvas);
  };
})();
