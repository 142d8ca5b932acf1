// The page around the game: the canvas, the keys and gamepads, focus, best scores kept in the
// browser, the 30 ms frame driver, and the replay mode that runs a script as the headless
// program does.
'use strict';

(function () {
  const StorageKey = 'rings.pref.dat';
  const FramePeriod = 30; // milliseconds, as on the desktop
  const GameDir = '/rings'; // holds bmp/ and pref.dat, the game's usual layout
  // The README's command, run from the source tree.
  const ServeHint = 'To play, serve this folder: python3 -m http.server -b 127.0.0.1 -d build/web' +
    ' 8000, then open http://127.0.0.1:8000/';
  const replayMode = new URLSearchParams(window.location.search).has('replay');
  // index.html?watch=RUN_ID: a board's run played in the canvas; web/watch.js drives it.
  const watchMode = new URLSearchParams(window.location.search).has('watch');

  // What the game's slot runner reports (web_main.cpp).
  const SlotIdle = 0;
  const SlotFrame = 1;
  const SlotEnded = 2;

  // The messages the backend takes from the page (PageMessage in web_backend.h).
  const MessageEscapeReleased = 0;
  const MessageShown = 1;
  const MessageHidden = 2;
  const MessageTogglePause = 3;
  const MessageToggleMute = 4;

  const Left = 0;
  const Right = 1;
  const Up = 2;
  const Down = 3;
  const Fire = 4;
  // Keys by their place, so the keypad counts whatever NumLock says; the arrows stand in for
  // the keypad. Z and X fire by their labels as well (event.key), wherever a layout puts them.
  const KeyButtons = {
    ArrowLeft: Left, Numpad4: Left,
    ArrowRight: Right, Numpad6: Right,
    ArrowUp: Up, Numpad8: Up,
    ArrowDown: Down, Numpad2: Down,
    KeyZ: Fire, KeyX: Fire, Space: Fire, ControlLeft: Fire, ControlRight: Fire,
  };
  const FireLabels = ['z', 'x'];
  // Keys that would otherwise scroll the page.
  const QuietKeys = ['Escape', 'PageUp', 'PageDown', 'Home', 'End'];
  // A stick must be pushed almost to the end of its travel, on the same 0..65535 scale as the
  // desktop reads. Standard layout: face buttons 0-3 fire, the d-pad (12-15) steers, Start (9)
  // pauses and Back (8) acts as Escape when let go.
  const StickLow = 1000;
  const StickHigh = 60000;
  const PadFireButtons = [0, 1, 2, 3];
  const PadDirections = [[14, Left], [15, Right], [12, Up], [13, Down]];
  const PadBack = 8;
  const PadStart = 9;

  const canvas = document.getElementById('screen');
  const card = document.getElementById('card');
  const cardText = document.getElementById('cardText');
  // WebGL when the browser has it (web/present.js); index.html?present=2d keeps to the 2D canvas.
  const presenter = window.ringsPresenter(canvas,
    new URLSearchParams(window.location.search).get('present'));
  canvas.dataset.present = presenter.kind;

  let module = null;
  let resolveReady;
  let rejectReady;
  window.ringsReady = new Promise((resolve, reject) => {
    resolveReady = resolve;
    rejectReady = reject;
  });

  function showCard(text) {
    cardText.textContent = text;
    card.hidden = text === '';
  }

  // --- Bytes and base64 --------------------------------------------------------------------

  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  // --- Picture -----------------------------------------------------------------------------

  // Placed by web/sizing.js once the game's module is there.
  let sizing = null;
  function fitCanvas() {
    if (sizing) {
      sizing.fit();
    }
  }


  // --- Keys, gamepads, focus ---------------------------------------------------------------

  const heldKeys = new Map(); // code -> button
  const events = [];
  let focused = true; // being shown counts as activation, as the desktop's first showing does
  let active = false;

  function noteActivity() {
    const now = focused && !document.hidden;
    if (now !== active && game.running) {
      active = now;
      events.push(now ? MessageShown : MessageHidden);
    }
  }

  function buttonOfKey(event) {
    if (event.code in KeyButtons) {
      return KeyButtons[event.code];
    }
    return FireLabels.includes(event.key.toLowerCase()) ? Fire : -1;
  }

  window.addEventListener('keydown', (event) => {
    const button = buttonOfKey(event);
    if (button >= 0 || QuietKeys.includes(event.code)) {
      event.preventDefault();
    }
    if (watchMode) {
      // The recording steers; only the sound is the watcher's (web/watch.js has the rest).
      if (!event.repeat && game.running && event.key.toLowerCase() === 'm') {
        events.push(MessageToggleMute);
      }
      return;
    }
    if (button >= 0) {
      heldKeys.set(event.code, button);
      return;
    }
    if (event.repeat || !game.running) {
      return;
    }
    const label = event.key.toLowerCase();
    if (label === 'p' || event.code === 'Pause') {
      events.push(MessageTogglePause);
    } else if (label === 'm') {
      events.push(MessageToggleMute);
    }
  });
  window.addEventListener('keyup', (event) => {
    heldKeys.delete(event.code);
    if (watchMode) {
      return;
    }
    if (game.ended && buttonOfKey(event) === Fire) {
      startGame(); // on the release, so the new title does not see the key held
      return;
    }
    if (event.code === 'Escape') {
      event.preventDefault();
      if (game.running) {
        events.push(MessageEscapeReleased); // Escape acts when it is let go
      }
    }
  });
  window.addEventListener('blur', () => {
    focused = false;
    heldKeys.clear(); // keys let go elsewhere never come back up here
    noteActivity();
  });
  window.addEventListener('focus', () => {
    focused = true;
    noteActivity();
  });
  document.addEventListener('visibilitychange', noteActivity);
  canvas.addEventListener('pointerdown', () => {
    window.focus();
    canvas.focus();
  });

  // The touch controls (web/touch.js) send what P and Escape send, and Fire's release plays
  // again once the game is over, as the keys do. A watched run is steered by its recording.
  const touchHooks = {
    message(name) {
      if (game.running) {
        events.push(name === 'pause' ? MessageTogglePause : MessageEscapeReleased);
      }
    },
    fireReleased() {
      if (game.ended) {
        startGame();
      }
    },
  };
  const touch = watchMode ? { held: () => [false, false, false, false, false] }
    : window.ringsTouch.attach(touchHooks);

  function connectedPads() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    return pads.filter((pad) => pad && pad.connected);
  }

  function pressed(pad, index) {
    return index < pad.buttons.length && pad.buttons[index].pressed;
  }

  function stickTravel(value) {
    return Math.round((value + 1) * 32767.5);
  }

  // Start and Back are messages, as their presses and releases are on the desktop.
  const padStates = new Map(); // index -> [start held, back held]
  function pollPadMessages() {
    for (const pad of connectedPads()) {
      const [start, back] = padStates.get(pad.index) || [false, false];
      const nowStart = pressed(pad, PadStart);
      const nowBack = pressed(pad, PadBack);
      if (nowStart && !start) {
        events.push(MessageTogglePause);
      }
      if (back && !nowBack) {
        events.push(MessageEscapeReleased);
      }
      padStates.set(pad.index, [nowStart, nowBack]);
    }
  }

  // The keyboard and every gamepad together.
  function sampleButtons() {
    const held = touch.held();
    for (const button of heldKeys.values()) {
      held[button] = true;
    }
    for (const pad of connectedPads()) {
      const x = stickTravel(pad.axes.length > 0 ? pad.axes[0] : 0);
      const y = stickTravel(pad.axes.length > 1 ? pad.axes[1] : 0);
      held[Left] = held[Left] || x < StickLow;
      held[Right] = held[Right] || x > StickHigh;
      held[Up] = held[Up] || y < StickLow;
      held[Down] = held[Down] || y > StickHigh;
      for (const [index, button] of PadDirections) {
        held[button] = held[button] || pressed(pad, index);
      }
      held[Fire] = held[Fire] || PadFireButtons.some((index) => pressed(pad, index));
    }
    return held;
  }

  // --- Sound -------------------------------------------------------------------------------

  // Browsers start audio only after a gesture: the first key, tap or click opens it. The game
  // asks for the clips it needs (the effects at once, a theme when it first plays), which a
  // worker renders meanwhile; the worker ends once it has nothing left to render, and its memory
  // with it. After every frame the game hands over that frame's samples, which the output plays
  // in order, so it falls silent when no frames run.
  const SoundQueueLimit = 4; // frames of samples waiting at most; older ones are dropped
  const sound = {
    context: null,
    queue: [],
    playing: null,
    at: 0,
    worker: null,
    rendering: 0, // clips asked of the worker and not yet back
    unlock() {
      if (!module || replayMode || !window.AudioContext) {
        return;
      }
      if (this.context) {
        if (this.context.state !== 'running') {
          this.context.resume(); // a phone may have suspended it, or refused it the first time
        }
        return;
      }
      this.context = new AudioContext();
      const node = this.context.createScriptProcessor(1024, 0, 2);
      node.onaudioprocess = (event) => this.fill(event.outputBuffer);
      node.connect(this.context.destination);
      this.context.resume();
      module._ringsStartSound(this.context.sampleRate);
    },
    want(clip) {
      if (!this.worker) {
        this.worker = new Worker('sound-worker.js');
        this.worker.onmessage = (message) => this.arrived(message.data);
      }
      this.rendering += 1;
      this.worker.postMessage({ clip });
    },
    arrived({ clip, samples }) {
      const pointer = module._malloc(samples.length * 2 || 2);
      module.HEAP16.set(samples, pointer >> 1);
      module._ringsSetClip(clip, pointer, samples.length);
      module._free(pointer);
      this.rendering -= 1;
      if (this.rendering === 0) {
        this.worker.terminate();
        this.worker = null;
      }
    },
    push(stereo) {
      if (!this.context) {
        return;
      }
      this.queue.push(stereo.slice());
      if (this.queue.length > SoundQueueLimit) {
        this.queue.shift();
      }
    },
    fill(buffer) {
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let i = 0; i < buffer.length; ++i) {
        if (!this.playing || this.at >= this.playing.length) {
          this.playing = this.queue.shift() || null;
          this.at = 0;
        }
        if (this.playing) {
          left[i] = this.playing[this.at++] / 32768;
          right[i] = this.playing[this.at++] / 32768;
        } else {
          left[i] = 0;
          right[i] = 0;
        }
      }
    },
  };

  // Only these gestures may start sound on a phone: a pointerdown or touchstart does not.
  for (const gesture of ['touchend', 'click', 'keydown']) {
    window.addEventListener(gesture, () => sound.unlock(), true);
  }

  // --- Best scores -------------------------------------------------------------------------

  function loadStoredScores() {
    let stored = null;
    try {
      stored = window.localStorage.getItem(StorageKey);
    } catch (error) {
      console.warn('rings: the browser keeps no best scores here: ' + error.message);
    }
    const path = GameDir + '/pref.dat';
    if (module.FS.analyzePath(path).exists) {
      module.FS.unlink(path);
    }
    if (stored === null) {
      return;
    }
    let bytes;
    try {
      bytes = fromBase64(stored);
    } catch (error) {
      bytes = new TextEncoder().encode(stored); // unreadable as scores, like a damaged file
    }
    module.FS.writeFile(path, bytes);
  }

  function storeScores(bytes) {
    try {
      window.localStorage.setItem(StorageKey, toBase64(bytes));
    } catch (error) {
      console.warn('rings: cannot keep the best scores in this browser: ' + error.message);
    }
  }

  // --- The frame driver --------------------------------------------------------------------

  // Frames are due on a 30 ms grid. The game's clock reads the slot's time, so its own wait for
  // the 30 ms mark is already over when a slot runs and nothing ever blocks. A late slot runs
  // once and the grid starts again from it: no drift, and no burst of frames to catch up.
  const game = {
    running: false,
    ended: false,
    due: 0,
    timer: 0,
    shownFirst: false,
    speed: 1, // frames per 30 ms: 4 while a watched run goes faster
    paused: false, // a watched run stands still on its last frame
  };
  const clockOffset = Date.now() - Math.floor(performance.now()); // seeds differ per visit
  const FrameHistory = 1000;
  const frameTimes = [];

  function slotClock(time) {
    return (time + clockOffset) >>> 0;
  }

  function schedule() {
    game.timer = setTimeout(runSlot, Math.max(0, game.due - performance.now()));
  }

  function runSlot() {
    game.timer = 0;
    if (game.paused) {
      return;
    }
    const now = performance.now();
    if (now < game.due) {
      schedule();
      return;
    }
    pollPadMessages();
    const outcome = module._ringsRunSlot(slotClock(game.due));
    const done = performance.now();
    if (outcome === SlotFrame) {
      frameTimes.push({ at: now, work: done - now, frame: Number(module._ringsFrameCount()) });
      if (frameTimes.length > FrameHistory) {
        frameTimes.shift();
      }
      if (!game.shownFirst) {
        game.shownFirst = true;
        showCard('');
        performance.mark('rings first frame');
        resolveReady();
      }
    }
    if (outcome === SlotEnded) {
      endGame();
      return;
    }
    const period = FramePeriod / game.speed;
    game.due += period;
    if (now >= game.due) {
      game.due = Math.ceil(now) + period;
    }
    schedule();
  }

  function startGame() {
    loadStoredScores();
    game.ended = false;
    game.running = true;
    events.length = 0;
    active = false; // a new game's window starts inactive until shown
    game.due = Math.ceil(performance.now());
    if (!module._ringsStartGame(slotClock(game.due))) {
      game.running = false;
      showCard('The game could not start: see the console.');
      rejectReady(new Error('rings: the game could not start'));
      return;
    }
    if (game.shownFirst) {
      showCard(''); // a game played again
    }
    canvas.focus();
    noteActivity();
    runSlot();
  }

  function endGame() {
    game.running = false;
    game.ended = true;
    showCard(watchMode ? 'The end of the run: R plays it again.'
      : 'Thanks for playing. Press Z or Fire to play again.');
  }

  // What web/watch.js drives: a recording in place of the player, paused, faster, again.
  const watchDriver = {
    start(recording) {
      if (!module.FS.analyzePath('/watch').exists) {
        module.FS.mkdir('/watch');
        module.FS.symlink(GameDir + '/bmp', '/watch/bmp');
      }
      if (module.FS.analyzePath('/watch/pref.dat').exists) {
        module.FS.unlink('/watch/pref.dat'); // each showing starts from no table, as the board
      }
      game.ended = false;
      game.running = true;
      game.paused = false;
      events.length = 0;
      active = false;
      game.due = Math.ceil(performance.now());
      const length = module.lengthBytesUTF8(recording) + 1;
      const text = module._malloc(length);
      module.stringToUTF8(recording, text, length);
      const started = module._ringsStartWatch(slotClock(game.due), text);
      module._free(text);
      if (!started) {
        game.running = false;
        showCard('This run cannot be played here: see the console.');
        return false;
      }
      showCard('');
      canvas.focus();
      noteActivity();
      runSlot();
      return true;
    },
    pause(paused) {
      game.paused = paused;
      if (!paused && game.running && game.timer === 0) {
        game.due = Math.ceil(performance.now());
        runSlot();
      }
    },
    setSpeed(speed) {
      game.speed = speed;
    },
    restart(recording) {
      clearTimeout(game.timer);
      game.timer = 0;
      if (game.running) {
        module._ringsStopGame();
      }
      return watchDriver.start(recording);
    },
  };

  window.ringsStatus = function () {
    if (!module || replayMode) {
      return { frame: 0, scene: null };
    }
    const scene = module.UTF8ToString(module._ringsSceneName());
    return { frame: Number(module._ringsFrameCount()), scene: scene === '' ? null : scene };
  };
  // The input script of the game being played, or of the last one, as `--record` writes it:
  // complete once that game has ended, and up to the last Escape or the last second before.
  window.ringsRecording = function () {
    const path = GameDir + '/recording.txt';
    return module && module.FS.analyzePath(path).exists
      ? module.FS.readFile(path, { encoding: 'utf8' }) : null;
  };
  // 'running', 'suspended' or 'closed' once a gesture has opened the sound, otherwise null.
  window.ringsSoundState = function () {
    return sound.context ? sound.context.state : null;
  };
  // Start, work and number (from 1) of the last frames, for the page's benchmark.
  window.ringsFrameTimes = function () {
    return frameTimes.slice();
  };

  // --- Replay ------------------------------------------------------------------------------

  let capturedErrors = null;
  let replayCount = 0;

  function runCommand(args) {
    const pointers = args.map((arg) => {
      const length = module.lengthBytesUTF8(arg) + 1;
      const pointer = module._malloc(length);
      module.stringToUTF8(arg, pointer, length);
      return pointer;
    });
    const argv = module._malloc(4 * (pointers.length + 1));
    const slots = new Uint32Array(module.HEAPU8.buffer, argv, pointers.length + 1);
    slots.set(pointers);
    slots[pointers.length] = 0;
    try {
      return module._ringsRunCommand(pointers.length, argv);
    } finally {
      pointers.forEach((pointer) => module._free(pointer));
      module._free(argv);
    }
  }

  function readIfThere(path) {
    return module.FS.analyzePath(path).exists ? toBase64(module.FS.readFile(path)) : null;
  }

  // The longest string the browser can make (2^29 - 24 characters in Chromium): a longer trace
  // cannot be handed back, and the replay says so instead of giving a part of it.
  const MaxStringLength = (1 << 29) - 24;
  const MaxFrameNumber = 18446744073709551615n; // the native --snapshot's largest N

  // A value as the native messages show one: in single quotes, each byte outside printable
  // ASCII as \xNN.
  function quoted(value) {
    let text = '';
    for (const byte of new TextEncoder().encode(String(value))) {
      text += byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte)
        : '\\x' + byte.toString(16).toUpperCase().padStart(2, '0');
    }
    return "'" + text + "'";
  }

  // options.snapshots as frame numbers in decimal, made here from checked numbers: nothing of
  // an entry's own text reaches the command line.
  function snapshotFrames(options) {
    const given = options && options.snapshots !== undefined ? options.snapshots : [];
    if (!Array.isArray(given)) {
      throw new Error('rings: --snapshot: expected an array of frame numbers, got ' +
        quoted(given));
    }
    return given.map((entry) => {
      if (typeof entry === 'number' && Number.isSafeInteger(entry) && entry >= 0) {
        return String(entry);
      }
      if (typeof entry === 'bigint' && entry >= 0n && entry <= MaxFrameNumber) {
        return entry.toString();
      }
      throw new Error('rings: --snapshot: expected a frame number from 0, got ' + quoted(entry));
    });
  }

  // options.prefDat: the base64 of the pref.dat the run starts from, or nothing.
  function startingTable(options) {
    const given = options ? options.prefDat : undefined;
    if (given === undefined || given === null) {
      return null;
    }
    try {
      if (typeof given !== 'string') {
        throw new TypeError('not a string');
      }
      return fromBase64(given);
    } catch (error) {
      throw new Error('rings: prefDat: expected the base64 of a pref.dat, got ' +
        quoted(String(given).slice(0, 40)));
    }
  }

  function removeTree(path) {
    for (const name of module.FS.readdir(path)) {
      if (name === '.' || name === '..') {
        continue;
      }
      const child = path + '/' + name;
      const node = module.FS.lstat(child);
      if (module.FS.isDir(node.mode)) {
        removeTree(child);
      } else {
        module.FS.unlink(child);
      }
    }
    module.FS.rmdir(path);
  }

  // As `rings --headless --input script --trace trace [--snapshot N:FILE]...` in a directory
  // that holds the bitmaps and options.prefDat as pref.dat (none when not given).
  async function replay(scriptText, options) {
    await window.ringsReady;
    const frames = snapshotFrames(options);
    const table = startingTable(options);
    const dir = '/replay' + ++replayCount;
    module.FS.mkdir(dir);
    try {
      return runReplay(dir, String(scriptText), frames, table);
    } finally {
      module.FS.chdir(GameDir);
      removeTree(dir);
    }
  }

  // The trace is written to a device that keeps what fits in a string and counts the rest, so
  // that a very long replay neither fills the memory nor passes for a short one.
  const traceSink = { chunks: [], size: 0 };
  let traceDevice = null;

  function makeTraceDevice(path) {
    if (traceDevice === null) {
      traceDevice = module.FS.makedev(64, 0);
      module.FS.registerDevice(traceDevice, {
        open() {},
        close() {},
        read() {
          return 0;
        },
        write(stream, buffer, offset, length) {
          if (traceSink.size + length <= MaxStringLength) {
            traceSink.chunks.push(buffer.slice(offset, offset + length));
          } else {
            traceSink.chunks = [];
          }
          traceSink.size += length;
          return length;
        },
      });
    }
    traceSink.chunks = [];
    traceSink.size = 0;
    module.FS.mkdev(path, 0o666, traceDevice);
  }

  function traceText() {
    if (traceSink.size > MaxStringLength) {
      throw new Error('rings: the trace is ' + traceSink.size + ' bytes, too long to hand back' +
        ' as a string (at most ' + MaxStringLength + ')');
    }
    const bytes = new Uint8Array(traceSink.size);
    let at = 0;
    for (const chunk of traceSink.chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    traceSink.chunks = [];
    return new TextDecoder().decode(bytes);
  }

  function runReplay(dir, scriptText, frames, table) {
    module.FS.symlink(GameDir + '/bmp', dir + '/bmp');
    module.FS.chdir(dir);
    module.FS.writeFile('script', scriptText);
    if (table) {
      module.FS.writeFile('pref.dat', table);
    }
    makeTraceDevice(dir + '/trace');
    const args = ['rings', '--headless', '--input', 'script', '--trace', 'trace'];
    frames.forEach((frame, i) => args.push('--snapshot', frame + ':snapshot' + i + '.bmp'));
    capturedErrors = [];
    let code;
    try {
      code = runCommand(args);
    } finally {
      var errors = capturedErrors;
      capturedErrors = null;
    }
    if (code !== 0 && code !== 3) {
      // The first line is what the native program prints for the same command.
      throw new Error(errors.length > 0 ? errors[0] : 'rings: the run failed (' + code + ')');
    }
    const trace = traceText();
    const traceError = errors.find((line) => line.startsWith('rings: --trace:'));
    if (traceError) {
      throw new Error(traceError); // a trace cut short is no trace
    }
    return {
      trace,
      prefDat: readIfThere('pref.dat'),
      snapshots: frames.map((frame, i) => readIfThere('snapshot' + i + '.bmp')),
    };
  }

  // --- Start -------------------------------------------------------------------------------

  const page = {
    openDisplay(width, height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
      return true;
    },
    closeDisplay() {},
    windowClosed() {},
    hideCursor() {
      canvas.classList.add('nocursor');
    },
    nextEvent() {
      return events.length > 0 ? events.shift() : -1;
    },
    // The back buffer as it is for WebGL, else widened to RGBA by the game.
    takesRgb565: presenter.rgb565,
    show565: (pixels, pitch, width, height) => presenter.show565(pixels, pitch, width, height),
    show: (bytes, width, height) => presenter.show(bytes, width, height),
    sample: sampleButtons,
    storeScores(bytes) {
      storeScores(bytes);
    },
    storeProof(stage, best, frames, script, table) {
      if (window.ringsProofs) {
        window.ringsProofs.keep({ stage, score: best, frames, recording: script,
          table: toBase64(table) });
      }
    },
    queueSound(stereo) {
      sound.push(stereo);
    },
    wantClip(clip) {
      sound.want(clip);
    },
  };

  // Opened from the disk, the page cannot fetch its own files: it says how to serve them.
  if (window.location.protocol === 'file:') {
    showCard(ServeHint);
    rejectReady(new Error(ServeHint));
    return;
  }

  window.ringsLoad().then((files) => createRings({
    ...files,
    page,
    print: (text) => console.log(text),
    printErr: (text) => (capturedErrors ? capturedErrors.push(text) : console.warn(text)),
  })).then((instance) => {
    module = instance;
    sizing = window.ringsSizing.attach(module, canvas, document.getElementById('stage'));
    if (replayMode) {
      window.ringsReplay = replay;
      showCard('Replay mode: window.ringsReplay(script, options)');
      resolveReady();
      return;
    }
    if (watchMode && window.ringsWatch) {
      showCard('Fetching the run…');
      window.ringsWatch.begin(watchDriver);
      return;
    }
    startGame();
  }, (error) => {
    showCard('The game could not load: ' + error);
    rejectReady(error);
  });
})();
