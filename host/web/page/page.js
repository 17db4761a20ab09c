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
  const again = $('again');
  const choose = $('choose');
  const fullscreenButton = $('fullscreen');
  const badge = $('badge');
  const kTitle = document.title;

  const params = new URLSearchParams(location.search);
  const options = {
    image: params.get('image'),
    showcase: params.has('showcase'),
    hostRefresh: params.get('refresh') === 'host',
    pauseAt: params.get('pause-at') || '',
    trace: params.has('trace'),
  };
  const kImageSize = 108944;
  const kKeysCaption = caption.textContent;

  // What the page has shown, for whoever looks (the page's tests among them).
  const state = {
    firstShown: null,   // ms after the page's start at which the first picture was shown
    shownAt: [],        // animation frame times (ms) at which a new picture was shown
    refreshesAt: [],    // animation frame times (ms) at which a refresh was due, new or not
    lateness: [],       // ms from each refresh's due time to the frame that showed it
    trace: [],          // with ?trace: the run's trace lines
    keys: [],           // the keys sent to the PC: { down, time } in emulated seconds
    paused: null,       // with ?pause-at: the moment the intro came to
    runState: '',       // 'paused' (F9, F8, ?pause-at), 'fast' (F7 held) or '' (at its pace)
    stateRefresh: 0,    // the refresh at whose end the run state began
    ended: null,        // the intro's return code, once it has returned to DOS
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

  function say(text) {
    messageBox.textContent = text || '';
    messageBox.hidden = !text;
  }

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
      if (state.firstShown === null) state.firstShown = time;
      record(state.shownAt, time);
    },
  };

  // The picture's place as the window lays it out: 4:3, centred, and the prescale.
  function layout() {
    if (!picture.width || !run || !run.module) return;
    const ratio = window.devicePixelRatio || 1;
    const area = [Math.round(screen.clientWidth * ratio), Math.round(screen.clientHeight * ratio)];
    const at = run.module._page_fit(picture.width, picture.height, area[0], area[1]) >> 2;
    const [x, y, width, height, across, down] = run.module.HEAP32.subarray(at, at + 6);
    canvas.width = picture.width * across;
    canvas.height = picture.height * down;
    Object.assign(canvas.style, {
      left: `${x / ratio}px`, top: `${y / ratio}px`,
      width: `${width / ratio}px`, height: `${height / ratio}px`,
    });
    picture.dirty = true;
    if (!frames.running) picture.present(performance.now());
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(() => say('The browser did not allow full screen here.'));
    }
    canvas.focus();
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);
  canvas.addEventListener('dblclick', toggleFullscreen);

  // --- sound: the module's frames into an AudioWorklet, started by the user's gesture ---
  const sound = {
    context: null,
    node: null,
    wanted: false,
    missing: false,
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
      // In the single file the worklet comes inlined: as a data: address, which a page
      // opened from a file may load, where it may not load a blob: one.
      const url = window.retraceWorklet
        ? `data:text/javascript;base64,${btoa(window.retraceWorklet)}`
        : 'sound_worklet.js';
      await this.context.audioWorklet.addModule(url);
      this.node = new AudioWorkletNode(this.context, 'retrace-sound', { outputChannelCount: [2] });
      this.node.connect(this.context.destination);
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
      soundButton.hidden = !this.wanted || running || this.missing;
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
  soundButton.addEventListener('click', () => {
    sound.gesture();
    canvas.focus();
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

  let run = null;
  let captionFade = 0;

  // Calls into the module made while it waits for a frame go straight to its
  // functions: ccall would hand back a promise of the wait's end instead of the result.
  function withText(module, text, use) {
    const bytes = new TextEncoder().encode(text);
    const at = module._malloc(bytes.length + 1);
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
    try {
      return use(at);
    } finally {
      module._free(at);
    }
  }

  function checkImage(module, bytes, size, name) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    const reason = withText(module, name, (text) => module._page_check_image(at, bytes.length, size, text));
    const message = reason ? module.UTF8ToString(reason) : null;
    module._free(at);
    return message;
  }

  // Plays an image (none: the stored one). A bad image is refused with the command
  // line's reason, and whatever plays goes on; with nothing playing, the stored image.
  async function play(bytes, size, name) {
    const thisRun = { module: null, retired: false };
    const page = {
      draw: (pixels, width, height) => { if (!thisRun.retired) picture.draw(pixels, width, height); },
      nextFrame: (due) => (thisRun.retired ? new Promise(() => {}) : frames.wait(due)),
      traceLine: (line) => { if (!thisRun.retired) state.trace.push(line); },
      paused: (moment) => { state.paused = moment; },
      runState: (what, refresh) => { if (!thisRun.retired) showRunState(what, refresh); },
      keySent: (down, time) => { if (!thisRun.retired) record(state.keys, { down: down !== 0, time }); },
      ended: (code) => {
        if (thisRun.retired) return;
        state.ended = code;
        sound.stop();
        frames.wait(0);  // shows the screen as the intro left it
        again.hidden = false;
        caption.textContent = 'The intro has returned to DOS: Play again starts it anew';
        caption.classList.remove('faded');
      },
      audio: (samples) => { if (!thisRun.retired) sound.play(samples); },
      say: (text) => { if (!thisRun.retired) say(text); },
    };
    let module;
    try {
      const wasm = await compiled();
      module = await createRetrace({
        page,
        instantiateWasm(imports, done) {
          WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
          return {};
        },
        onAbort: (what) => { if (!thisRun.retired) say(`retrace: the emulated PC stopped: ${what}`); },
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
      });
    } catch (error) {
      say(`This page could not start the intro: ${error.message}`);
      return;
    }
    thisRun.module = module;
    Object.assign(thisRun, { bytes, size, name });
    if (bytes) {
      const reason = checkImage(module, bytes, size, name);
      if (reason) {
        say(reason);
        if (run) return;
        Object.assign(thisRun, { bytes: null, size: 0, name: '' });
        bytes = null;
      } else {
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
    again.hidden = true;
    let at = 0;
    if (bytes) {
      at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
    }
    if (module._page_offers_sound(at)) {
      caption.textContent = `1 to 4 answer the sound menu \u00b7 ${kKeysCaption}`;
      sound.prepare().catch((error) => say(`The page could not start its sound: ${error.message}`));
    } else {
      caption.textContent = kKeysCaption;
    }
    caption.classList.remove('faded');
    clearTimeout(captionFade);
    captionFade = setTimeout(() => caption.classList.add('faded'), 6000);
    const emulatedHz = options.hostRefresh ? await measureMonitor(8) : 0;
    module.ccall('page_run', 'number',
      ['number', 'number', 'number', 'number', 'number', 'string', 'number'],
      [at, bytes ? bytes.length : 0, !bytes && options.showcase ? 1 : 0, frames.hz, emulatedHz,
        options.pauseAt, options.trace ? 1 : 0], { async: true });
  }

  // Paused or fast, over the picture and in the title, as the window's title says it.
  function showRunState(what, refresh) {
    state.runState = what;
    state.stateRefresh = refresh;
    badge.textContent = what;
    badge.hidden = !what;
    document.title = what ? `retrace: ${what}` : kTitle;
  }

  // At most one byte more than an image is read: enough to tell the size is wrong.
  async function playFile(file) {
    const bytes = new Uint8Array(await file.slice(0, kImageSize + 1).arrayBuffer());
    await play(bytes, file.size, file.name);
    canvas.focus();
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
      say(`retrace: ${address}: ?image= takes an image served beside the page`);
      return play(null);
    }
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      return play(bytes, bytes.length, address);
    } catch (error) {
      say(`retrace: ${address}: cannot be read (${error.message})`);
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
  again.addEventListener('click', () => {
    if (run) play(run.bytes, run.size, run.name);
    canvas.focus();
  });

  // --- keys: by position (KeyboardEvent.code) to the PC's set 1, in the module ---
  function key(event, down) {
    sound.gesture();
    if (!run || !run.module) return;
    // The page's controls keep their own keys, and Tab moves between them.
    const control = event.target instanceof HTMLButtonElement || event.target instanceof HTMLInputElement;
    if (event.code === 'Tab' || (control && ['Enter', 'Space', 'NumpadEnter'].includes(event.code))) return;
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
      module._page_host_key(role, down ? 1 : 0);
      return;
    }
    withText(module, event.code, (code) => module._page_key(code, down ? 1 : 0));
  }
  document.addEventListener('keydown', (event) => key(event, true));
  document.addEventListener('keyup', (event) => key(event, false));
  document.addEventListener('pointerdown', () => sound.gesture());
  // Keys held when the page loses the focus would never come up: they come up now.
  const releaseKeys = () => { if (run && run.module) run.module._page_release_keys(); };
  window.addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseKeys(); });

  canvas.focus();

  window.retrace = {
    state,
    options,
    // The picture last drawn, before scaling: { width, height, data (RGBA) }.
    picture() {
      if (!picture.width) return null;
      const data = picture.source.getContext('2d').getImageData(0, 0, picture.width, picture.height);
      return { width: data.width, height: data.height, data: Array.from(data.data) };
    },
  };

  if (options.image) {
    playFromAddress(options.image);
  } else {
    play(null);
  }
})();
