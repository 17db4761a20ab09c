'use strict';
// The page around the intro's module (retrace.js and retrace.wasm, or both inside
// retrace.html). The module plays the intro in its blocking style and, at every refresh
// the monitor can show, hands over a picture and waits for the animation frame at which
// it is due; the page shows the picture at that frame, scaled sharp at 4:3, passes the
// keys on, plays the sound and starts the intro again with another image.
(() => {
  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const canvas = $('picture');
  const caption = $('caption');
  const messageBox = $('message');
  const soundButton = $('sound');
  const menu = $('menu');
  const bar = $('bar');
  const choose = $('choose');
  const badge = $('badge');
  const kTitle = document.title;

  const params = new URLSearchParams(location.search);
  const options = {
    image: params.get('image'),
    showcase: params.has('showcase'),
    hostRefresh: params.get('refresh') === 'host',
    pauseAt: params.get('pause-at') || '',
    trace: params.has('trace'),
    // ?sound offers sound with the image, as --sound does; ?sound=1 to 4 also answers
    // the sound menu with that key.
    sound: params.has('sound'),
    soundAnswer: /^[1-4]$/.test(params.get('sound') || '') ? Number(params.get('sound')) : 0,
    // Keys held at emulated times, as a shared link gives them: CODE@FROM-TO,...
    keys: params.get('keys') || '',
  };
  const kImageSize = 108944;
  const bytesText = (count) => `${count.toLocaleString('en-US')} bytes`;

  // What the page has shown, for whoever looks (the page's tests among them).
  const state = {
    firstShown: null,   // ms after the page's start at which the first picture was shown
    shownAt: [],        // animation frame times (ms) at which a new picture was shown
    refreshesAt: [],    // animation frame times (ms) at which a refresh was due, new or not
    lateness: [],       // ms from each refresh's due time to the frame that showed it
    trace: [],          // with ?trace: the run's trace lines
    keys: [],           // the keys sent to the PC: { code, down, time } in emulated seconds
    paused: null,       // with ?pause-at: the moment the intro came to
    runState: '',       // 'paused' (F9, F8, ?pause-at), 'fast' (F7 held) or '' (at its pace)
    stateRefresh: 0,    // the refresh at whose end the run state began
    ended: null,        // the intro's return code, once it has returned to DOS
    menuWaiting: false, // the sound menu is on the screen, waiting for its answer
    saved: null,        // the last picture saved: { name, bytes (the PNG file's) }
    shared: null,       // the last link made to share
    runs: 0,            // intros started
    audioFrames: 0,     // sound frames the page has been given
    audioPlayed: 0,     // of them, played by the audio graph
    audioAudible: 0,    // of those, not silent
    audioQueued: 0,     // frames waiting in the audio graph
    audioRunning: false,
  };

  // The figures are kept for the first minutes of a page, not for ever.
  function record(list, value) {
    if (list.length < 20000) list.push(value);
  }

  // A message in plain words, with the detail after it; a tap, a click or a key puts it
  // away.
  function say(text, detail = '') {
    $('message-text').textContent = text || '';
    $('message-detail').textContent = detail;
    messageBox.hidden = !text;
  }
  messageBox.addEventListener('click', () => say(''));

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot play the intro: it has no WebAssembly, or it is turned off.');
    return;
  }

  // --- animation frames: the module waits for them, the pictures are shown at them ---
  const frames = {
    waiting: [],
    running: false,
    last: null,
    intervals: [],
    hz: 60,
    reported: 60,
    wait(due) {
      return new Promise((resolve) => {
        this.waiting.push({ due, resolve });
        if (!this.running) {
          this.running = true;
          requestAnimationFrame((time) => this.tick(time));
        }
      });
    },
    tick(time) {
      if (this.last !== null) this.measure(time - this.last);
      this.last = time;
      picture.present(time);
      // The frame of the monitor's blank at which a refresh is due comes at that time,
      // within the clocks' rounding.
      const early = 1;
      const ready = this.waiting.filter((w) => time >= w.due - early);
      this.waiting = this.waiting.filter((w) => time < w.due - early);
      for (const w of ready) {
        record(state.lateness, time - w.due);
        record(state.refreshesAt, time);
        w.resolve(time);
      }
      if (this.waiting.length > 0) {
        requestAnimationFrame((t) => this.tick(t));
      } else {
        this.running = false;
      }
    },
    // The monitor's rate over the last 120 frames in a row: a frame missed (a busy or
    // hidden page) starts the count again.
    measure(interval) {
      const previous = this.intervals[this.intervals.length - 1];
      if (previous && (interval > previous * 1.5 || interval < previous / 1.5)) {
        this.intervals = [interval];
        return;
      }
      this.intervals.push(interval);
      if (this.intervals.length > 120) this.intervals.shift();
      if (this.intervals.length < 120) return;
      const hz = (1000 * this.intervals.length) / this.intervals.reduce((a, b) => a + b, 0);
      if (!(hz > 20 && hz < 500)) return;
      this.hz = hz;
      if (Math.abs(hz - this.reported) / this.reported > 0.0005 && run && run.module && !options.hostRefresh) {
        this.reported = hz;
        run.module._page_set_monitor_hz(hz);
      }
    },
  };

  // Until the rate is known, for ?refresh=host, which builds the display at it.
  async function measureMonitor(count) {
    let last = await frames.wait(0);
    const intervals = [];
    while (intervals.length < count) {
      const time = await frames.wait(0);
      intervals.push(time - last);
      last = time;
    }
    intervals.sort((a, b) => a - b);
    frames.hz = 1000 / intervals[Math.floor(count / 2)];
    frames.reported = frames.hz;
    return frames.hz;
  }

  // --- the picture: unscaled in `source`, shown through a whole-number prescale ---
  const picture = {
    source: document.createElement('canvas'),
    image: null,
    width: 0,
    height: 0,
    dirty: false,
    draw(pixels, width, height) {
      const context = this.source.getContext('2d');
      if (width !== this.width || height !== this.height) {
        this.width = this.source.width = width;
        this.height = this.source.height = height;
        this.image = context.createImageData(width, height);
        layout();
      }
      this.image.data.set(pixels);
      context.putImageData(this.image, 0, 0);
      this.dirty = true;
    },
    present(time) {
      if (!this.dirty) return;
      this.dirty = false;
      const context = canvas.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.drawImage(this.source, 0, 0, canvas.width, canvas.height);
      if (state.firstShown === null) {
        state.firstShown = time;
        setTimeout(buildBar, 0);
      }
      record(state.shownAt, time);
    },
  };

  // The picture's place: as large as the screen allows at 4:3, with the window's
  // sharp prescale. Where there is room, the caption and the control bar go beside it
  // (below it in portrait, in the band at its left in landscape), never over it; with no
  // room, the caption goes over its top, far from the scroller, and the bar hides
  // during play.
  const placed = { x: 0, y: 0, width: 0, height: 0, barBeside: false };
  function layout() {
    if (!picture.width || !run || !run.module) return;
    const ratio = window.devicePixelRatio || 1;
    const area = [Math.round(screen.clientWidth * ratio), Math.round(screen.clientHeight * ratio)];
    const at = run.module._page_fit(picture.width, picture.height, area[0], area[1]) >> 2;
    const [x, y, width, height, across, down] = run.module.HEAP32.subarray(at, at + 6);
    canvas.width = picture.width * across;
    canvas.height = picture.height * down;
    const snap = (value) => Math.round(value * ratio) / ratio;
    const room = { width: screen.clientWidth, height: screen.clientHeight };
    const rect = { x: x / ratio, y: y / ratio, width: width / ratio, height: height / ratio };
    bar.classList.remove('beside');
    const barHeight = bar.offsetHeight;
    caption.classList.remove('side');
    Object.assign(caption.style, { left: '0px', top: '', bottom: '', width: `${room.width}px` });
    const captionHeight = caption.offsetHeight;
    const below = room.height - rect.height;
    placed.barBeside = below >= barHeight + captionHeight;
    if (placed.barBeside) {
      rect.y = snap(Math.max(0, (below - barHeight - captionHeight) / 2));
      caption.style.top = `${rect.y + rect.height}px`;
      bar.classList.add('beside');
    } else if (rect.x >= 96) {
      caption.classList.add('side');
      caption.style.width = `${rect.x}px`;
      caption.style.top = `${rect.y + 8}px`;
    } else {
      caption.style.top = `${rect.y + 4}px`;
    }
    Object.assign(placed, rect);
    Object.assign(canvas.style, {
      left: `${rect.x}px`, top: `${rect.y}px`, width: `${rect.width}px`, height: `${rect.height}px`,
    });
    // The sound menu's buttons and the offer of sound over the middle of the picture.
    for (const over of [menu, soundButton])
      Object.assign(over.style, { left: `${rect.x + rect.width / 2}px`, top: `${rect.y + rect.height / 2}px` });
    picture.dirty = true;
    if (!frames.running) picture.present(performance.now());
    placeBar();
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(() => say('The browser did not allow full screen here.'));
    } else if (screen.webkitRequestFullscreen) {
      screen.webkitRequestFullscreen();
    } else {
      say('This browser has no full screen for a page.');
    }
  }

  // --- sound: the module's frames into an AudioWorklet, started by the user's gesture ---
  const sound = {
    context: null,
    node: null,
    gain: null,
    wanted: false,
    missing: false,
    muted: false,
    volume: 1,
    setVolume() {
      if (this.gain) this.gain.gain.value = this.muted ? 0 : this.volume;
      updateBar();
    },
    async prepare() {
      this.wanted = true;
      if (this.context || this.missing) return this.update();
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || !window.AudioWorkletNode) {
        this.missing = true;
        say('This browser has no Web Audio: the intro plays without sound.');
        return;
      }
      this.context = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
      this.gain = this.context.createGain();
      this.gain.connect(this.context.destination);
      this.setVolume();
      // In the single file the worklet comes inlined: as a data: address, which a page
      // opened from a file may load, where it may not load a blob: one.
      const url = window.retraceWorklet
        ? `data:text/javascript;base64,${btoa(window.retraceWorklet)}`
        : 'sound_worklet.js';
      await this.context.audioWorklet.addModule(url);
      this.node = new AudioWorkletNode(this.context, 'retrace-sound', { outputChannelCount: [2] });
      this.node.connect(this.gain);
      this.node.port.onmessage = (event) => {
        state.audioPlayed = event.data.played;
        state.audioAudible = event.data.audible;
        state.audioQueued = event.data.depth;
      };
      this.context.addEventListener('statechange', () => this.update());
      this.update();
    },
    // Browsers let sound start only after a click or a key: this is called at each.
    gesture() {
      if (this.context && this.context.state !== 'running') this.context.resume().then(() => this.update());
    },
    update() {
      const running = !!this.context && this.context.state === 'running';
      state.audioRunning = running;
      // While the menu waits, the tap that answers it starts the sound too.
      soundButton.hidden = !this.wanted || running || this.missing || state.menuWaiting;
      updateBar();
    },
    // Interleaved stereo frames from the module's driver, at the refresh they belong to.
    play(samples) {
      state.audioFrames += samples.length / 2;
      if (this.node) this.node.port.postMessage(samples, [samples.buffer]);
    },
    stop() {
      this.wanted = false;
      if (this.node) this.node.port.postMessage('clear');
      this.update();
    },
  };
  soundButton.addEventListener('click', (event) => {
    sound.gesture();
    refocus(event);
  });

  // --- the module: compiled once, one instance for each intro played ---
  let compiling = null;
  function compiled() {
    if (!compiling) {
      compiling = (async () => {
        if (window.retraceWasm) {
          const text = atob(window.retraceWasm);
          const bytes = new Uint8Array(text.length);
          for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
          return WebAssembly.compile(bytes);
        }
        const response = await fetch('retrace.wasm');
        if (!response.ok) throw new Error(`retrace.wasm: ${response.status} ${response.statusText}`);
        if (WebAssembly.compileStreaming && response.headers.get('content-type') === 'application/wasm')
          return WebAssembly.compileStreaming(response);
        return WebAssembly.compile(await response.arrayBuffer());
      })();
    }
    return compiling;
  }
  compiled().catch(() => {});

  // A module instance of the compiled WebAssembly, whose page side is `page`.
  async function instance(page, more = {}) {
    const wasm = await compiled();
    return createRetrace({
      page,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((made) => done(made, wasm));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      ...more,
    });
  }

  let run = null;
  let captionFade = 0;

  // Calls into the module made while it waits for a frame go straight to its
  // functions: ccall would hand back a promise of the wait's end instead of the result.
  function withBytes(module, bytes, use) {
    const at = module._malloc(bytes.length + 1);
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
    try {
      return use(at);
    } finally {
      module._free(at);
    }
  }
  const withText = (module, text, use) => withBytes(module, new TextEncoder().encode(text), use);

  // Why the bytes are not an image the intro can run, as a message and its detail, or
  // null when they are one. size: the whole file's (null: more than was read).
  function checkImage(module, bytes, size, name) {
    if (size !== kImageSize || bytes.length !== kImageSize) {
      const told = size === null ? `more than ${bytesText(kImageSize)}` : bytesText(size);
      return { text: `not an intro image: it is ${told} long, an image is ${bytesText(kImageSize)}`, detail: name };
    }
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    const reason = withText(module, name, (text) => module._page_check_image(at, bytes.length, size, text));
    const line = reason ? module.UTF8ToString(reason) : null;
    module._free(at);
    if (!line) return null;
    return { text: 'not an intro image the intro can run: a value in it is out of range',
      detail: line.replace(/^retrace: /, '') };
  }

  // --- the words of the caption: for touch on a touch screen, for keys with a keyboard ---
  let touchWords = window.matchMedia('(pointer: coarse)').matches;
  let captionMode = 'playing';
  function showCaption(mode = captionMode) {
    captionMode = mode;
    const offered = state.menuWaiting;
    const parts = mode === 'ended'
      ? [touchWords ? 'The intro has returned to DOS: Play again in the controls starts it anew'
        : 'The intro has returned to DOS: Play again starts it anew']
      : touchWords
        ? [offered ? 'Tap an answer: the sound menu asks for a card' : 'Tap the picture to end the intro',
          'hold it for full screen', 'tap beside it for the controls']
        : [offered ? '1 to 4 answer the sound menu' : 'Space ends the intro',
          'F9 pauses, F8 steps, F7 held runs fast', 'F11, Alt+Enter or a double click: full screen',
          'drop an intro image here to play it'];
    caption.replaceChildren(...parts.map((part) => Object.assign(document.createElement('span'), { textContent: part })));
    soundButton.textContent = touchWords ? 'Tap for sound' : 'Click for sound';
    caption.classList.remove('faded');
    clearTimeout(captionFade);
    if (mode !== 'ended') captionFade = setTimeout(() => caption.classList.add('faded'), 6000);
    layout();
  }
  function useTouchWords(touch) {
    if (touch === touchWords) return;
    touchWords = touch;
    showCaption();
  }

  // Plays an image (none: the stored one). A bad image is refused with the reason, and
  // whatever plays goes on; with nothing playing, the stored image. source: 'address'
  // for ?image=, 'file' for a dropped or chosen file.
  async function play(bytes, size, name, source = '', extra = {}) {
    const thisRun = { module: null, retired: false, ...extra };
    const page = {
      draw: (pixels, width, height) => { if (!thisRun.retired) picture.draw(pixels, width, height); },
      nextFrame: (due) => (thisRun.retired ? new Promise(() => {}) : frames.wait(due)),
      traceLine: (line) => { if (!thisRun.retired) state.trace.push(line); },
      paused: (moment) => { state.paused = moment; },
      runState: (what, refresh) => { if (!thisRun.retired) showRunState(what, refresh); },
      keySent: (code, down, time) => { if (!thisRun.retired) record(state.keys, { code, down: down !== 0, time }); },
      modeSet: () => {
        if (thisRun.retired || !state.menuWaiting) return;
        state.menuWaiting = false;
        menu.hidden = true;
        sound.update();
        showCaption();
      },
      ended: (code) => {
        if (thisRun.retired) return;
        state.ended = code;
        sound.stop();
        frames.wait(0);  // shows the screen as the intro left it
        showCaption('ended');
        updateBar();
        placeBar();
      },
      audio: (samples) => { if (!thisRun.retired) sound.play(samples); },
      say: (text) => { if (!thisRun.retired) say('The intro plays without sound.', text); },
    };
    let module;
    try {
      module = await instance(page, {
        onAbort: (what) => { if (!thisRun.retired) say('The emulated PC stopped.', String(what)); },
      });
    } catch (error) {
      say('This page could not start the intro.', error.message);
      return;
    }
    thisRun.module = module;
    Object.assign(thisRun, { bytes, size, name, source });
    if (bytes) {
      const problem = checkImage(module, bytes, size, name);
      if (problem) {
        say(problem.text, problem.detail);
        if (run) return;
        Object.assign(thisRun, { bytes: null, size: 0, name: '', source: '' });
        bytes = null;
      } else if (source !== 'address') {
        say('');
      }
    }
    if (run) {
      run.retired = true;
      sound.stop();
    }
    run = thisRun;
    state.runs += 1;
    state.trace = [];
    state.keys = [];
    state.paused = null;
    state.ended = null;
    showRunState('', 0);
    let at = 0;
    if (bytes) {
      at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
    }
    thisRun.offersSound = module._page_offers_sound(at, options.sound ? 1 : 0) !== 0;
    state.menuWaiting = thisRun.offersSound;
    menu.hidden = !thisRun.offersSound;
    if (thisRun.offersSound)
      sound.prepare().catch((error) => say('The page could not start its sound.', error.message));
    showCaption('playing');
    updateBar();
    // The link's keys belong to the run it was made from: the first.
    let keys = state.runs === 1 ? options.keys : '';
    if (keys && !withText(module, keys, (text) => module._page_keys_valid(text))) {
      say('The keys in the link cannot be read: the intro plays without them.', keys);
      keys = '';
    }
    const emulatedHz = options.hostRefresh ? await measureMonitor(8) : 0;
    module.ccall('page_run', 'number',
      ['number', 'number', 'number', 'number', 'number', 'string', 'number', 'number', 'string'],
      [at, bytes ? bytes.length : 0, !bytes && options.showcase ? 1 : 0, frames.hz, emulatedHz,
        options.pauseAt, options.trace ? 1 : 0, options.sound ? 1 : 0, keys], { async: true });
    if (thisRun.offersSound && options.soundAnswer && state.runs === 1) press(`Digit${options.soundAnswer}`);
  }

  // Paused or fast, over the picture and in the title, as the window's title says it.
  const runStateWaits = [];
  function showRunState(what, refresh) {
    state.runState = what;
    state.stateRefresh = refresh;
    badge.textContent = what;
    badge.hidden = !what;
    document.title = what ? `retrace: ${what}` : kTitle;
    updateBar();
    placeBar();
    while (what === 'paused' && runStateWaits.length) runStateWaits.shift()();
  }

  // At most one byte more than an image is read: enough to tell the size is wrong.
  async function playFile(file) {
    const bytes = new Uint8Array(await file.slice(0, kImageSize + 1).arrayBuffer());
    await play(bytes, file.size, file.name, 'file');
  }

  // The same from the network: the reading stops one byte past an image's size, so a
  // link to a large file fetches little of it.
  async function readAtMost(response, limit) {
    const bytes = new Uint8Array(limit);
    let length = 0;
    const reader = response.body.getReader();
    while (length < limit) {
      const { done, value } = await reader.read();
      if (done) return { bytes: bytes.subarray(0, length), whole: true };
      const taken = Math.min(value.length, limit - length);
      bytes.set(value.subarray(0, taken), length);
      length += taken;
    }
    reader.cancel().catch(() => {});
    return { bytes, whole: false };
  }

  async function playFromAddress(address) {
    let url = null;
    try {
      url = new URL(address, location.href);
    } catch (error) {
      url = null;
    }
    // Only an image beside the page: a link cannot make the page fetch from elsewhere.
    if (!url || url.origin !== location.origin || location.protocol === 'file:') {
      say('?image= takes only an image served beside the page: the built-in image plays instead.', address);
      return play(null);
    }
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      const { bytes, whole } = await readAtMost(response, kImageSize + 1);
      return play(bytes, whole ? bytes.length : null, address, 'address');
    } catch (error) {
      say('The image could not be fetched: the built-in image plays instead.', `${address}: ${error.message}`);
      return play(null);
    }
  }

  screen.addEventListener('dragover', (event) => {
    event.preventDefault();
    screen.classList.add('dropping');
  });
  screen.addEventListener('dragleave', () => screen.classList.remove('dropping'));
  screen.addEventListener('drop', (event) => {
    event.preventDefault();
    screen.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) playFile(file);
  });
  choose.addEventListener('change', () => {
    if (choose.files[0]) playFile(choose.files[0]);
    choose.value = '';
  });

  // After a click the keys go to the intro again; a control worked by the keyboard keeps
  // the focus, for the next Tab.
  function refocus(event) {
    if (event.detail !== 0) canvas.focus({ preventScroll: true });
  }

  // --- keys: by position (KeyboardEvent.code) to the PC's set 1, in the module ---
  const kHostKey = { pause: 3, step: 4, fast: 5 };
  function hostKey(role, down) {
    if (run && run.module) run.module._page_host_key(role, down ? 1 : 0);
  }
  function sendKey(code, down) {
    if (!run || !run.module) return;
    withText(run.module, code, (text) => run.module._page_key(text, down ? 1 : 0));
  }
  // A press from a tap or a button: down and up at once; the host keeps the key down on
  // the PC long enough for the intro to see it.
  function press(code) {
    sendKey(code, true);
    sendKey(code, false);
  }

  function key(event, down) {
    sound.gesture();
    if (down) useTouchWords(false);
    if (down && !messageBox.hidden) say('');
    if (!run || !run.module || shareBox.open) return;
    // A panel with fields of its own (the editor's) keeps every key.
    if (event.target instanceof Element && event.target.closest('[data-own-keys]')) return;
    // The page's controls keep their own keys, and Tab moves between them.
    const control = event.target instanceof HTMLButtonElement || event.target instanceof HTMLInputElement;
    if (event.code === 'Tab') {
      showBar();
      return;
    }
    if (control && ['Enter', 'Space', 'NumpadEnter'].includes(event.code)) return;
    const module = run.module;
    const role = withText(module, event.code, (code) => module._page_key_role(code, event.altKey ? 1 : 0));
    if (role === 2) return;
    event.preventDefault();
    if (role === 1) {
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    // The PC keyboard repeats a held key itself.
    if (event.repeat) return;
    if (role >= 3) {
      hostKey(role, down);
      return;
    }
    sendKey(event.code, down);
  }
  document.addEventListener('keydown', (event) => key(event, true));
  document.addEventListener('keyup', (event) => key(event, false));
  document.addEventListener('pointerdown', () => sound.gesture());
  // Keys held when the page loses the focus would never come up: they come up now.
  const releaseKeys = () => {
    if (run && run.module) run.module._page_release_keys();
    const fast = $('bar-fast');
    if (fast) fast.setAttribute('aria-pressed', 'false');
  };
  window.addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseKeys(); });

  // --- touch: a tap on the picture is Space, a long press full screen; a tap beside
  // the picture or at the bottom edge brings the controls ---
  const kLongPressMs = 600;
  let touch = null;
  screen.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    useTouchWords(true);
    if (event.target !== canvas && event.target !== screen) return;
    const timer = setTimeout(() => {
      if (touch) touch.long = true;
      toggleFullscreen();
    }, kLongPressMs);
    touch = { x: event.clientX, y: event.clientY, timer, long: false };
  });
  const endTouch = (event, tapped) => {
    if (!touch) return;
    clearTimeout(touch.timer);
    const moved = Math.hypot(event.clientX - touch.x, event.clientY - touch.y) > 24;
    const long = touch.long;
    touch = null;
    if (!tapped || long || moved) return;
    const onPicture = event.clientX >= placed.x && event.clientX < placed.x + placed.width &&
      event.clientY >= placed.y && event.clientY < placed.y + placed.height &&
      event.clientY < screen.clientHeight * 0.9;
    if (onPicture && !state.menuWaiting) {
      press('Space');
    } else {
      showBar();
    }
  };
  screen.addEventListener('pointerup', (event) => endTouch(event, true));
  screen.addEventListener('pointercancel', (event) => endTouch(event, false));
  let lastPointer = 'mouse';
  screen.addEventListener('pointerdown', (event) => { lastPointer = event.pointerType; }, true);
  canvas.addEventListener('dblclick', () => { if (lastPointer === 'mouse') toggleFullscreen(); });
  screen.addEventListener('contextmenu', (event) => { if (lastPointer !== 'mouse') event.preventDefault(); });

  // The sound menu's answers, by tap or click.
  for (const button of menu.querySelectorAll('button')) {
    button.addEventListener('click', (event) => {
      sound.gesture();
      press(button.dataset.key);
      refocus(event);
    });
  }

  // --- the control bar: every action once, with the key that does the same; a new
  // control joins this list ---
  const actions = [
    { id: 'pause', key: 'F9', title: 'Pause or go on',
      text: () => (state.runState === 'paused' ? 'Play' : 'Pause'),
      pressed: () => state.runState === 'paused', run: () => hostKey(kHostKey.pause, true) },
    { id: 'step', key: 'F8', title: 'Step one refresh, then pause', text: () => 'Step',
      run: () => hostKey(kHostKey.step, true) },
    { id: 'fast', key: 'F7', title: 'Run fast while held', text: () => 'Fast', hold: true,
      run: (down) => hostKey(kHostKey.fast, down) },
    { id: 'sound-on', title: 'Sound on or off', text: () => (!run || !run.offersSound
      ? 'Sound\u2026' : sound.muted ? 'Sound off' : 'Sound on'),
      pressed: () => !!run && run.offersSound && !sound.muted, run: toggleSound },
    { id: 'volume', title: 'Volume', range: true, shown: () => !!run && run.offersSound && !sound.missing },
    { id: 'save', key: '', title: 'Save the picture on the screen as a PNG file', text: () => 'Save picture',
      shown: () => typeof CompressionStream === 'function', run: () => saveFrame() },
    { id: 'share', title: 'Share a link to this moment, or put the intro in another page', text: () => 'Share',
      run: () => openShare() },
    { id: 'edit', title: 'Make your own: edit the intro, then take it with you as an image or a DOS program',
      text: () => 'Edit\u2026', run: () => openEditor() },
    { id: 'fullscreen', key: 'F11', title: 'Full screen', text: () => (document.fullscreenElement ? 'Window' : 'Full screen'),
      run: toggleFullscreen },
    { id: 'choose', title: 'Play another intro image from a file (or drop one on the page)', text: () => 'Another image\u2026',
      run: () => choose.click() },
    { id: 'again', title: 'Play the intro again from its start', text: () => 'Play again',
      shown: () => state.ended !== null, run: () => { if (run) play(run.bytes, run.size, run.name, run.source); } },
  ];
  // Made once the first picture is shown, so that the page's first paint is the picture's.
  let barBuilt = false;
  function buildBar() {
    if (barBuilt) return;
    barBuilt = true;
    for (const action of actions) bar.append(controlFor(action));
    updateBar();
    layout();
  }
  function controlFor(action) {
    let element;
    if (action.range) {
      element = Object.assign(document.createElement('input'), { type: 'range', min: 0, max: 1, step: 0.05, value: 1 });
      element.setAttribute('aria-label', action.title);
      element.addEventListener('input', () => {
        sound.volume = Number(element.value);
        sound.muted = false;
        sound.setVolume();
      });
    } else {
      element = Object.assign(document.createElement('button'), { type: 'button' });
      if (action.hold) {
        const set = (down) => {
          element.setAttribute('aria-pressed', String(down));
          action.run(down);
        };
        element.addEventListener('pointerdown', (event) => {
          element.setPointerCapture(event.pointerId);
          set(true);
        });
        for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
          element.addEventListener(type, () => { if (element.getAttribute('aria-pressed') === 'true') set(false); });
        element.addEventListener('keydown', (event) => {
          if (event.code !== 'Enter' && event.code !== 'Space') return;
          event.preventDefault();
          if (!event.repeat) set(true);
        });
        element.addEventListener('keyup', (event) => {
          if (event.code === 'Enter' || event.code === 'Space') set(false);
        });
      } else {
        element.addEventListener('click', (event) => {
          action.run();
          refocus(event);
          updateBar();
        });
      }
    }
    element.id = `bar-${action.id}`;
    element.title = action.key ? `${action.title} (${action.key})` : action.title;
    action.element = element;
    return element;
  }
  function updateBar() {
    if (!barBuilt) return;
    for (const action of actions) {
      const { element } = action;
      element.hidden = action.shown ? !action.shown() : false;
      if (action.text) element.textContent = action.text();
      if (action.pressed) element.setAttribute('aria-pressed', String(action.pressed()));
    }
  }
  document.addEventListener('fullscreenchange', updateBar);

  // Shown on a pointer's movement, a tap beside the picture or the keyboard's focus;
  // hidden again during play, unless it has its own room below the picture.
  let barHide = 0;
  let barWanted = false;
  function showBar() {
    barWanted = true;
    clearTimeout(barHide);
    barHide = setTimeout(() => {
      barWanted = false;
      placeBar();
    }, 2500);
    placeBar();
  }
  function placeBar() {
    const playing = state.runState !== 'paused' && state.ended === null;
    const shown = placed.barBeside || !playing || barWanted || bar.contains(document.activeElement) ||
      bar.matches(':hover');
    bar.classList.toggle('hidden', !shown);
  }
  screen.addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse') showBar(); });
  bar.addEventListener('focusin', showBar);
  bar.addEventListener('focusout', () => setTimeout(placeBar, 0));

  function toggleSound() {
    if (!run) return;
    if (!run.offersSound) {
      // The image offers no sound: it plays again with its sound menu.
      options.sound = true;
      play(run.bytes, run.size, run.name, run.source);
      return;
    }
    sound.gesture();
    sound.muted = !sound.muted;
    sound.setVolume();
  }

  // --- save: the picture on the screen at its own resolution, named by its refresh ---
  function shownFrame() {
    if (!run || !run.module) return null;
    const module = run.module;
    const at = module._page_frame() >> 2;
    const [refresh, width, height, text, pixels, palette] = module.HEAP32.subarray(at, at + 6);
    if (!refresh) return null;
    const channels = text ? 3 : 1;
    return {
      refresh, width, height, channels,
      pixels: module.HEAPU8.slice(pixels, pixels + width * height * channels),
      palette: text ? null : module.HEAPU8.slice(palette, palette + 768),
    };
  }
  // A script the page fetches at its first use, once; one that fails is fetched anew at
  // the next use. The PNG writer comes at the first picture saved, the editor when opened.
  const scriptsLoading = new Map();
  function loadScriptOnce(src) {
    if (!scriptsLoading.has(src)) {
      const loading = new Promise((resolve, reject) => {
        const element = Object.assign(document.createElement('script'), { src });
        element.onload = resolve;
        element.onerror = () => reject(new Error(`${src} could not be loaded`));
        document.head.append(element);
      });
      loading.catch(() => scriptsLoading.delete(src));
      scriptsLoading.set(src, loading);
    }
    return scriptsLoading.get(src);
  }
  async function saveFrame() {
    const frame = shownFrame();
    if (!frame) return say('Nothing is on the screen yet to save.');
    const { module } = run;
    const crc32 = (bytes) => withBytes(module, bytes, (at) => module._page_crc32(at, bytes.length) >>> 0);
    if (!window.retracePng) {
      try {
        await loadScriptOnce('png_file.js');
      } catch (error) {
        return say('The picture could not be saved.', error.message);
      }
    }
    const blob = await window.retracePng.encode(frame, crc32);
    const name = `retrace-refresh-${frame.refresh}.png`;
    state.saved = name;
    const link = Object.assign(document.createElement('a'), { href: URL.createObjectURL(blob), download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // --- share: a link that plays what is on the screen up to this refresh, and pauses
  // there; the intro in an iframe for another page ---
  const shareBox = $('share-box');
  function pausedNow() {
    if (state.runState === 'paused' || state.ended !== null) return Promise.resolve();
    return new Promise((resolve) => {
      runStateWaits.push(resolve);
      hostKey(kHostKey.pause, true);
    });
  }
  // The keys the PC has had, as ?keys= gives them; one still down is let up a tenth of
  // a second after its make.
  function keysHeld() {
    const holds = [];
    state.keys.forEach((key, i) => {
      if (!key.down) return;
      const up = state.keys.slice(i + 1).find((k) => k.code === key.code && !k.down);
      holds.push(`${key.code}@${key.time}-${up ? up.time : key.time + 0.1}`);
    });
    return holds.join(',');
  }
  function linkTo(moment) {
    const parts = [];
    if (run.source === 'address') parts.push(`image=${encodeURIComponent(run.name)}`);
    if (!run.bytes && options.showcase) parts.push('showcase');
    if (options.sound) parts.push('sound');
    if (run.edit) parts.push(`edit=${run.edit}`);
    if (moment) {
      const keys = keysHeld();
      if (keys) parts.push(`keys=${keys}`);
      parts.push(`pause-at=${moment}`);
    }
    const address = new URL(location.pathname, location.href).href;
    return parts.length ? `${address}?${parts.join('&')}` : address;
  }
  async function openShare() {
    if (!run) return;
    await pausedNow();
    const frame = shownFrame();
    const link = linkTo(frame && state.ended === null ? `refresh:${frame.refresh}` : '');
    state.shared = link;
    $('share-link').value = link;
    $('share-embed').value = `<iframe src="${linkTo('').replace(/&/g, '&amp;')}" width="640" height="480" ` +
      'style="border:0;max-width:100%;height:auto;aspect-ratio:4/3" allow="fullscreen; autoplay" ' +
      'allowfullscreen title="retrace"></iframe>';
    $('share-said').textContent = run.source === 'file'
      ? 'The image played from a file is not in the link: the link plays the built-in image.'
      : run.source === 'edit' && !run.edit
        ? 'This edit is not in the link (only a small edit of the built-in image fits in one): ' +
          'download the image and share it as a file.' : '';
    $('share-system').hidden = !navigator.share;
    if (shareBox.showModal) shareBox.showModal(); else shareBox.setAttribute('open', '');
  }
  async function copy(text) {
    try {
      await navigator.clipboard.writeText(text);
      $('share-said').textContent = 'Copied.';
    } catch (error) {
      $('share-said').textContent = 'The browser did not allow copying: select the text and copy it.';
    }
  }
  $('share-copy').addEventListener('click', () => copy($('share-link').value));
  $('share-copy-embed').addEventListener('click', () => copy($('share-embed').value));
  $('share-system').addEventListener('click', () => {
    navigator.share({ title: kTitle, url: $('share-link').value }).catch(() => {});
  });

  // --- the editor, loaded when first opened (host/web/page/editor.js) ---
  let storedImage = null;
  const editorSide = {
    play: (bytes, name, extra) => play(bytes, bytes.length, name, 'edit', extra),
    say,
    withBytes,
    // The image playing (the stored one when none was given), to edit.
    current: async () => (run && run.bytes ? { bytes: run.bytes, name: run.name || 'the image', stored: false }
      : { bytes: await editorSide.storedImage(), name: 'the built-in image', stored: true }),
    // The stored image's bytes, from a module of their own: none may be playing yet.
    storedImage: () => {
      if (!storedImage) {
        storedImage = (async () => {
          const module = await instance({});
          const at = module._page_stored_image();
          return module.HEAPU8.slice(at, at + kImageSize);
        })();
      }
      return storedImage;
    },
  };
  // The video's run: the one on the screen, with its image, sound offer and keys, to
  // its end once the intro has returned, else to the refresh shown (lastRefresh).
  editorSide.runToRecord = () => {
    const frame = shownFrame();
    if (state.ended === null && !frame) throw new Error('Nothing is on the screen yet to make a video of.');
    return { bytes: run.bytes, showcase: !run.bytes && options.showcase, sound: options.sound,
      keys: keysHeld(), lastRefresh: state.ended !== null ? 0 : frame.refresh };
  };
  editorSide.fit = (width, height, areaWidth, areaHeight) => {
    const at = run.module._page_fit(width, height, areaWidth, areaHeight) >> 2;
    const [x, y, fitWidth, fitHeight, across, down] = run.module.HEAP32.subarray(at, at + 6);
    return { x, y, width: fitWidth, height: fitHeight, across, down };
  };
  function loadEditor() {
    if (window.retraceWasm) {
      return Promise.reject(new Error('The editor and its downloads come with the served page, index.html with its files: ' +
        'this single-file page holds the player only.'));
    }
    return loadScriptOnce('editor.js');
  }
  async function openEditor() {
    if (!run || !run.module) return;
    try {
      await loadEditor();
      await window.retraceEditor.show(editorSide);
    } catch (error) {
      say('The editor could not be opened.', error.message);
    }
  }
  // A shared link's edit: the built-in image with the texts and settings it carries, or,
  // when it cannot be used, one line saying why and the built-in intro.
  async function playLinkEdit(encoded) {
    let bytes;
    try {
      await loadEditor();
      bytes = await window.retraceEditor.fromLink(editorSide, encoded);
    } catch (error) {
      say('The edit in the link cannot be used: the built-in intro plays.', error.message);
      return play(null);
    }
    return play(bytes, bytes.length, 'the edit in the link', 'edit', { edit: encoded });
  }

  setTimeout(buildBar, 1000);  // also where no picture comes
  canvas.focus({ preventScroll: true });

  window.retrace = {
    state,
    options,
    // The picture last drawn, before scaling: { width, height, data (RGBA) }.
    picture() {
      if (!picture.width) return null;
      const data = picture.source.getContext('2d').getImageData(0, 0, picture.width, picture.height);
      return { width: data.width, height: data.height, data: Array.from(data.data) };
    },
    // Where the picture is on the page, in CSS pixels.
    placed: () => ({ ...placed }),
    openEditor,
  };

  if (options.image) {
    if (params.has('edit')) say('?edit= changes only the built-in image: the image from the address plays as it is.');
    playFromAddress(options.image);
  } else if (params.has('edit')) {
    playLinkEdit(params.get('edit'));
  } else {
    play(null);
  }
})();
