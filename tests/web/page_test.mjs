// The page in Debian's Chromium (headless), against the headless host: the pictures of
// named moments pixel for pixel before scaling, the whole trace of a run ended with
// Space, the exit screen, pausing, stepping and running fast, a bad image dropped on a
// running page, the single file from file://, full screen from the keyboard, the sound:
// the driver's calls and the audio graph; the control bar, the saved picture and the
// shared link; a phone: taps, the sound menu's buttons and the layout; and the editor,
// each download against the native tools and the DOS program in DOSBox.
// Usage: node page_test.mjs PAGE_FOLDER RETRACE WORK_FOLDER [RETRACE.EXE [DOS_TESTS]]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [pageFolder, retrace, work, dosExe, dosTests] = process.argv.slice(2);
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// --- the native side ---
function native(args, cwd = work) {
  try {
    return { code: 0, out: execFileSync(retrace, ['--headless', ...args], { cwd, encoding: 'utf8', stdio: 'pipe' }) };
  } catch (error) {
    return { code: error.status, out: String(error.stdout), err: String(error.stderr) };
  }
}

// The headless dumps: mode 13h an indexed PNG, the text screen RGB, both 8 bits deep
// and not interlaced; the pixels as RGBA.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let width = 0, height = 0, type = 0, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('ascii', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error(`${file}: not 8 bits, not interlaced`);
      type = body[9];
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 3 ? 1 : type === 2 ? 3 : 0;
  if (!channels) throw new Error(`${file}: colour type ${type}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predicted = a <= b && a <= c ? left : b <= c ? up : corner;
      }
      rows[y * stride + x] = (value + predicted) & 0xFF;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const rgb = type === 3 ? palette.subarray(rows[i] * 3, rows[i] * 3 + 3) : rows.subarray(i * 3, i * 3 + 3);
    rgba.set([rgb[0], rgb[1], rgb[2], 255], i * 4);
  }
  return { width, height, type, data: rgba, indices: type === 3 ? rows : null, palette };
}

// A PNG file of the given header and 8-bit indices, for the editor's reader: each row's
// filter chosen by filter(y) (0 to 4), Adam7 when interlaced, the IDAT split in two,
// and any extra chunks before it; or `raw` as the inflated rows. A header that the image
// tool refuses needs no rows.
function pngFile({ width, height, bitDepth = 8, colourType = 3, interlaced = false, palette = null,
  indices = null, filter = () => 0, extra = [], raw: given = null }) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width);
  header.writeUInt32BE(height, 4);
  header.set([bitDepth, colourType, 0, 0, interlaced ? 1 : 0], 8);
  const passes = interlaced
    ? [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]]
    : [[0, 0, 1, 1]];
  const raw = [];
  for (const [x0, y0, dx, dy] of indices ? passes : []) {
    let above = null;
    for (let y = y0; y < height; y += dy) {
      const row = [];
      for (let x = x0; x < width; x += dx) row.push(indices[y * width + x]);
      const type = filter(y);
      const filtered = row.map((value, x) => {
        const a = x > 0 ? row[x - 1] : 0, b = above ? above[x] : 0, c = x > 0 && above ? above[x - 1] : 0;
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][type];
        return (value - predicted) & 0xFF;
      });
      raw.push(type, ...filtered);
      above = row;
    }
  }
  const data = zlib.deflateSync(given || Buffer.from(raw));
  const half = data.length >> 1;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    ...(palette ? [chunk('PLTE', palette)] : []), ...extra.map(([type, body]) => chunk(type, body)),
    chunk('IDAT', data.subarray(0, half)), chunk('IDAT', data.subarray(half)), chunk('IEND', Buffer.alloc(0))]);
}

// "the same" or where the first pixel differs.
function comparePictures(page, expected) {
  if (!page) return 'the page has drawn nothing';
  if (page.width !== expected.width || page.height !== expected.height)
    return `${page.width} x ${page.height} against ${expected.width} x ${expected.height}`;
  for (let i = 0; i < expected.data.length; ++i) {
    if (page.data[i] !== expected.data[i]) {
      const pixel = Math.floor(i / 4);
      return `pixel ${pixel % expected.width},${Math.floor(pixel / expected.width)} differs`;
    }
  }
  return 'the same';
}

function dumps(name, moments, args = []) {
  const folder = path.join(work, name);
  const run = native(['--dump', folder, '--dump-at', moments.join(','), ...args]);
  if (run.code !== 0) throw new Error(`retrace ${args.join(' ')}: ${run.err}`);
  return Object.fromEntries(moments.map((m) => [m, readPng(path.join(folder, `${m.replace(':', '-')}.png`))]));
}

function nativeTrace(name, args) {
  const file = path.join(work, `${name}.jsonl`);
  const run = native(['--trace', file, ...args]);
  if (run.code !== 0) throw new Error(`retrace ${args.join(' ')}: ${run.err}`);
  return fs.readFileSync(file, 'utf8').trim().split('\n');
}

// The command line's --hold of the keys the page sent to the PC, at the same emulated
// times: what the headless host needs to play the same run. A key whose release never
// came (the intro ended first) is held a while. The command line takes seconds down to
// a whole tick of emulated time (2^-20 PIT clocks, 0.8 ps): a quarter of one more keeps
// the decimal's rounding from taking the tick before.
function holds(name, keys) {
  const quarterTick = 0.25 / (1193182 * 2 ** 20);
  const at = (time) => time + quarterTick;
  const args = [];
  for (let i = 0; i < keys.length; i += 2) {
    const up = i + 1 < keys.length ? keys[i + 1] : { down: false, time: keys[i].time + 0.1 };
    if (!keys[i].down || up.down) throw new Error(`keys out of order: ${JSON.stringify(keys)}`);
    args.push('--hold', `${name}@${at(keys[i].time)}-${at(up.time)}`);
  }
  return args;
}

// The first pass whose steps set FADE_OUT: the one in which space_poll saw Space.
function spacePass(trace) {
  for (const line of trace) {
    const record = JSON.parse(line);
    if (record.pass && !(record.snapshot & 0x40) && (record.flags & 0x40)) return record.pass;
  }
  return null;
}

// The first line at which two traces part, or null.
function firstDifference(page, expected) {
  for (let i = 0; i < page.length; ++i) {
    if (i >= expected.length) return `line ${i + 1}: the page has more: ${page[i]}`;
    if (page[i] !== expected[i]) return `line ${i + 1}: ${page[i]} against ${expected[i]}`;
  }
  return null;
}

// --- the page's side ---
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png' };
const bytesServed = {};  // of each file, as read for sending
const server = http.createServer((request, response) => {
  // The page's files, and beside them the images the tests make.
  const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^[/\\]+/, '');
  const inPage = path.join(pageFolder, name || 'index.html');
  const file = fs.existsSync(inPage) ? inPage : path.join(work, name);
  const inside = file.startsWith(path.resolve(pageFolder)) || file.startsWith(path.resolve(work));
  if (!inside || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
  const stream = fs.createReadStream(file);
  stream.on('data', (chunk) => { bytesServed[name] = (bytesServed[name] || 0) + chunk.length; });
  response.on('close', () => stream.destroy());
  stream.pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const served = `http://127.0.0.1:${server.address().port}/index.html`;

const browser = await chromium.launch({
  executablePath: process.env.RETRACE_CHROMIUM || '/usr/bin/chromium',
  args: ['--autoplay-policy=no-user-gesture-required', '--no-sandbox'],
});

async function open(address, { on = browser, before = null } = {}) {
  const page = await on.newPage();
  if (before) await page.addInitScript(before);
  page.on('pageerror', (error) => check(false, `no error on the page: ${error.message}`));
  await page.goto(address);
  return page;
}
const pageState = (page, expression) => page.evaluate(expression);
const waitFor = (page, expression, seconds) =>
  page.waitForFunction(expression, null, { timeout: seconds * 1000, polling: 50 });
// Down, and up a good while later, as a person presses it: a press and a release
// within one pass would leave the release in port 60h.
async function press(page, key) {
  await page.keyboard.down(key);
  await page.waitForTimeout(150);
  await page.keyboard.up(key);
}

async function picturesOfMoments() {
  const moments = ['pass:1', 'pass:64', 'pass:200', 'pass:398'];
  const expected = dumps('moments', moments, ['--press', 'space@pass:420']);
  const pages = await Promise.all(moments.map((m) => open(`${served}?pause-at=${m}`)));
  for (const [i, moment] of moments.entries()) {
    await waitFor(pages[i], `retrace.state.paused === '${moment}'`, 30);
    const result = comparePictures(await pageState(pages[i], () => retrace.picture()), expected[moment]);
    check(result === 'the same', `served page at ${moment}: the headless picture (${result})`);
    await pages[i].close();
  }
  const single = await open(`${pathToFileURL(path.join(pageFolder, 'retrace.html'))}?pause-at=pass:64`);
  await waitFor(single, `retrace.state.paused === 'pass:64'`, 30);
  const result = comparePictures(await pageState(single, () => retrace.picture()), expected['pass:64']);
  check(result === 'the same', `single file from file:// at pass:64: the headless picture (${result})`);
  await single.close();
}

// Space after the reveal: the exit screen shows and is cleared, and the trace is the
// headless host's of a run with Space seen in the same pass. The press is shorter than
// a refresh, as a script's, a remote desktop's or an on-screen keyboard's can be: it
// still reaches the intro.
async function runEndedWithSpace() {
  const page = await open(`${served}?trace`);
  await waitFor(page, `retrace.state.trace.some((l) => l.startsWith('{"pass":405,'))`, 30);
  await page.keyboard.down('Space');
  await page.keyboard.up('Space');
  await waitFor(page, 'retrace.state.ended !== null', 30);
  const trace = await pageState(page, () => retrace.state.trace);
  const seen = spacePass(trace);
  check(seen !== null && seen > 405, `Space after the reveal is seen (in pass ${seen})`);
  const moments = ['exit-hold', 'exit'];
  const args = holds('space', await pageState(page, () => retrace.state.keys));
  const expected = nativeTrace('space', args);
  const difference = firstDifference(trace, expected);
  check(difference === null && trace.length === expected.length,
    `the page's trace is the headless trace with Space held as on the page (${difference || `${trace.length} lines`})`);
  check(trace.some((l) => l.includes('"event":"exit_hold"')), 'the exit screen is held');
  const pictures = dumps('space', moments, args);
  const result = comparePictures(await pageState(page, () => retrace.picture()), pictures.exit);
  check(result === 'the same', `the exit screen is cleared: the headless picture at exit (${result})`);
  check(await pageState(page, () => !document.getElementById('bar-again').hidden), 'Play again is offered');
  await page.close();


  // The exit screen at its hold, paused there, against the headless picture of the same
  // run.
  const held = await open(`${served}?trace&pause-at=exit-hold`);
  await waitFor(held, `retrace.state.trace.some((l) => l.startsWith('{"pass":405,'))`, 30);
  await press(held, 'Space');
  await waitFor(held, `retrace.state.paused === 'exit-hold'`, 30);
  const heldKeys = holds('space', await pageState(held, () => retrace.state.keys));
  const heldExpected = dumps('held', ['exit-hold'], heldKeys);
  const heldResult = comparePictures(await pageState(held, () => retrace.picture()), heldExpected['exit-hold']);
  check(heldResult === 'the same', `paused at exit-hold: the headless picture (${heldResult})`);
  await held.keyboard.press('F9');
  await waitFor(held, 'retrace.state.ended !== null', 30)
    .then(() => check(true, 'F9 resumes from the moment: the intro returns to DOS'),
      () => check(false, 'F9 resumes from the moment: the intro returns to DOS'));
  await held.close();
}

// F9, F8 and F7 are the page's, never the PC's: paused, the run stands still; a step
// is exactly one refresh (the headless picture of that refresh); fast and resumed, the
// run is still the headless run's, pass for pass.
async function pausedSteppedAndFast() {
  const page = await open(`${served}?trace`);
  await waitFor(page, `retrace.state.trace.some((l) => l.startsWith('{"pass":100,'))`, 30);
  await page.keyboard.press('F9');
  await waitFor(page, `retrace.state.runState === 'paused'`, 10);
  const at = await pageState(page, () => retrace.state.stateRefresh);
  const shown = await pageState(page, () => ({ title: document.title, badge: document.getElementById('badge').textContent }));
  check(shown.title === 'retrace: paused' && shown.badge === 'paused', `F9 pauses: "${shown.title}", badge "${shown.badge}"`);
  const traced = await pageState(page, () => retrace.state.trace.length);
  await page.waitForTimeout(300);
  check(await pageState(page, () => retrace.state.stateRefresh) === at &&
    await pageState(page, () => retrace.state.trace.length) === traced, `paused at refresh ${at}, the run stands still`);
  await page.keyboard.press('F8');
  await waitFor(page, `retrace.state.runState === 'paused' && retrace.state.stateRefresh === ${at + 1}`, 10);
  const step = `refresh:${at + 1}`;
  const expected = dumps('step', [step], ['--press', 'space@pass:420']);
  const result = comparePictures(await pageState(page, () => retrace.picture()), expected[step]);
  check(result === 'the same', `F8 steps one refresh: the headless picture at ${step} (${result})`);
  await page.keyboard.press('F9');
  await waitFor(page, `retrace.state.runState === ''`, 10);
  check(await pageState(page, () => document.title) !== 'retrace: paused', 'F9 resumes');
  await page.keyboard.down('F7');
  await waitFor(page, `retrace.state.runState === 'fast'`, 10);
  check(await pageState(page, () => document.title) === 'retrace: fast', 'F7 held runs fast');
  await page.waitForTimeout(500);
  await page.keyboard.up('F7');
  await waitFor(page, `retrace.state.runState === ''`, 10);
  await waitFor(page, `retrace.state.trace.some((l) => l.startsWith('{"pass":405,'))`, 30);
  await press(page, 'Space');
  await waitFor(page, 'retrace.state.ended !== null', 30);
  const trace = await pageState(page, () => retrace.state.trace);
  const expectedTrace = nativeTrace('studied', holds('space', await pageState(page, () => retrace.state.keys)));
  const difference = firstDifference(trace, expectedTrace);
  check(difference === null && trace.length === expectedTrace.length,
    `paused, stepped and fast, the page's trace is the headless one (${difference || `${trace.length} lines`})`);
  await page.close();
}

// A bad image dropped on a running page: said in plain words, the command line's detail
// after them, and the intro goes on; a click or a key puts the message away.
async function badImagesDropped() {
  const stored = fs.readFileSync(path.join(work, 'stored.img'));
  const wrongRows = Buffer.from(stored);
  wrongRows[0x123] = 255;  // RevealState.RowsRemaining: 1 to 200
  const sizeText = 'not an intro image: it is %s long, an image is 108,944 bytes';
  const cases = [
    { name: 'short.img', bytes: Buffer.from('not an image'), text: sizeText.replace('%s', '12 bytes'),
      detail: 'short.img', away: 'click' },
    { name: 'long.img', bytes: Buffer.concat([stored, Buffer.from([0])]),
      text: sizeText.replace('%s', '108,945 bytes'), detail: 'long.img', away: 'key' },
    { name: 'rows.img', bytes: wrongRows, text: 'not an intro image the intro can run: a value in it is out of range',
      away: 'click' },
  ];
  const page = await open(served);
  await waitFor(page, 'retrace.state.shownAt.length > 10', 10);
  for (const c of cases) {
    fs.writeFileSync(path.join(work, c.name), c.bytes);
    const expectedDetail = c.name === 'rows.img'
      ? native(['--image', c.name]).err.trim().replace(/^retrace: /, '') : c.detail;
    const handle = await page.evaluateHandle(({ name, bytes }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      return transfer;
    }, { name: c.name, bytes: [...c.bytes] });
    const shownBefore = await pageState(page, () => retrace.state.shownAt.length);
    await page.dispatchEvent('#screen', 'drop', { dataTransfer: handle });
    await waitFor(page, `!document.getElementById('message').hidden`, 10);
    const message = await pageState(page, () => ({
      text: document.getElementById('message-text').textContent,
      detail: document.getElementById('message-detail').textContent,
    }));
    check(message.text === c.text && message.detail === expectedDetail,
      `${c.name} dropped: "${message.text}" with the detail "${message.detail}"`);
    await waitFor(page, `retrace.state.shownAt.length > ${shownBefore + 20}`, 10);
    check(await pageState(page, () => retrace.state.runs === 1), `${c.name} dropped: the running intro goes on`);
    if (c.away === 'click') await page.click('#message');
    else await press(page, 'KeyQ');
    check(await pageState(page, () => document.getElementById('message').hidden), `${c.name}: a ${c.away} puts the message away`);
  }
  // A good one restarts the intro with it.
  const handle = await page.evaluateHandle((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'good.img'));
    return transfer;
  }, [...stored]);
  await page.dispatchEvent('#screen', 'drop', { dataTransfer: handle });
  await waitFor(page, 'retrace.state.runs === 2', 10);
  check(await pageState(page, () => document.getElementById('message').hidden), 'a good image dropped plays');
  await page.close();
}

// An image with sound: the menu, "1", and the driver's music through the audio graph;
// the driver's calls and every pass as the headless host has them with "1" held as on
// the page.
async function soundChosen() {
  execFileSync(retrace, ['image', 'build', '--sound-irq', '7', '-o', path.join(work, 'sound.img')]);
  const page = await open(`${served}?trace&image=sound.img`);
  await waitFor(page, 'retrace.state.shownAt.length > 5', 10);
  check(await pageState(page, () => retrace.state.trace.length === 0), 'the sound menu waits for its key');
  await press(page, 'Digit1');
  await waitFor(page, `retrace.state.trace.some((l) => l.startsWith('{"pass":120,'))`, 30);
  await waitFor(page, 'retrace.state.audioPlayed > 0', 10).catch(() => {});
  const trace = await pageState(page, () => retrace.state.trace);
  const audio = await pageState(page, () => ({
    running: retrace.state.audioRunning, given: retrace.state.audioFrames,
    played: retrace.state.audioPlayed, audible: retrace.state.audioAudible,
  }));
  check(audio.running, 'the audio graph runs');
  check(audio.given > 48000, `the driver's music reaches the page (${audio.given} frames)`);
  check(audio.played > 0 && audio.audible > 0,
    `the worklet plays it (${audio.played} frames played, ${audio.audible} not silent)`);
  const calls = trace.filter((l) => l.includes('"event":"sound_call"'));
  check(calls.length > 120, `the driver's calls are in the page's trace (${calls.length})`);
  const keys = holds('1', await pageState(page, () => retrace.state.keys));
  const expected = nativeTrace('sound', ['--image', 'sound.img', ...keys, '--press', 'space@pass:450']);
  const difference = firstDifference(trace, expected);
  check(difference === null, `the page's trace is the headless one (${difference || `${trace.length} lines`})`);
  await page.close();

  // "4": no card, and the run is as with sound off: no driver call, no sound.
  const none = await open(`${served}?trace&image=sound.img`);
  await waitFor(none, 'retrace.state.shownAt.length > 5', 10);
  await press(none, 'Digit4');
  await waitFor(none, `retrace.state.trace.some((l) => l.startsWith('{"pass":60,'))`, 30);
  const silent = await pageState(none, () => ({
    calls: retrace.state.trace.filter((l) => l.includes('"sound_call"')).length,
    given: retrace.state.audioFrames,
  }));
  check(silent.calls === 0 && silent.given === 0, `"4" answers no sound: no driver call, no sound (${JSON.stringify(silent)})`);
  await none.close();

  // The single file carries the worklet too: a sound image dropped on it from file://.
  const single = await open(pathToFileURL(path.join(pageFolder, 'retrace.html')).href);
  await waitFor(single, 'retrace.state.shownAt.length > 5', 10);
  const handle = await single.evaluateHandle((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'sound.img'));
    return transfer;
  }, [...fs.readFileSync(path.join(work, 'sound.img'))]);
  await single.dispatchEvent('#screen', 'drop', { dataTransfer: handle });
  await waitFor(single, 'retrace.state.runs === 2', 10);
  await single.waitForTimeout(300);
  await press(single, 'Digit1');
  const played = await waitFor(single, 'retrace.state.audioAudible > 0', 10).then(() => true, () => false);
  check(played, 'the single file from file:// plays the sound of an image dropped on it');
  await single.close();
}

// ?showcase plays the showcase image, ?refresh=host builds the display at the monitor's
// rate and shows every refresh.
async function urlOptions() {
  execFileSync(retrace, ['image', 'build', '--showcase', '-o', path.join(work, 'showcase.img')]);
  const expected = dumps('showcase', ['pass:200'], ['--image', 'showcase.img', '--press', 'space@pass:420,space@16']);
  const page = await open(`${served}?showcase&pause-at=pass:200`);
  await waitFor(page, `retrace.state.paused === 'pass:200'`, 30);
  const result = comparePictures(await pageState(page, () => retrace.picture()), expected['pass:200']);
  check(result === 'the same', `?showcase at pass:200: the headless showcase picture (${result})`);
  await page.close();

  // ?image= takes only what is served beside the page, and says why it plays the stored
  // image instead; of a large file it reads no more than an image and a byte (and what
  // the connection holds on its way).
  const huge = path.join(work, 'huge.img');
  fs.writeFileSync(huge, '');
  fs.truncateSync(huge, 200 * 1024 * 1024);
  for (const [image, text, detail] of [
    ['http://127.0.0.2:9/intro.img', '?image= takes only an image served beside the page: the built-in image plays instead.',
      'http://127.0.0.2:9/intro.img'],
    ['missing.img', 'The image could not be fetched: the built-in image plays instead.', 'missing.img: 404 Not Found'],
    ['huge.img', 'not an intro image: it is more than 108,944 bytes long, an image is 108,944 bytes', 'huge.img'],
  ]) {
    const other = await open(`${served}?image=${encodeURIComponent(image)}`);
    await waitFor(other, 'retrace.state.shownAt.length > 5', 10);
    const message = await pageState(other, () => [document.getElementById('message-text').textContent,
      document.getElementById('message-detail').textContent]);
    check(message[0] === text && message[1] === detail, `?image=${image}: "${message.join('" "')}", and the stored image plays`);
    await other.close();
  }
  const read = bytesServed['huge.img'] || 0;
  check(read < 16 * 1024 * 1024, `?image= of a 200 MB file reads little of it (${read} bytes sent)`);

  const host = await open(`${served}?refresh=host&trace`);
  await waitFor(host, `retrace.state.trace.some((l) => l.startsWith('{"pass":121,'))`, 30);
  const passes = (await pageState(host, () => retrace.state.trace)).map(JSON.parse).filter((r) => r.pass);
  const [first, last] = [passes.find((r) => r.pass === 21), passes.find((r) => r.pass === 121)];
  const hz = (last.refresh - first.refresh) / (last.time - first.time);
  const monitor = await pageState(host, () => 1000 / (retrace.state.refreshesAt.at(-1) - retrace.state.refreshesAt.at(-61)) * 60);
  check(Math.abs(hz - monitor) / monitor < 0.02, `?refresh=host: the display at the monitor's ${monitor.toFixed(2)} Hz (${hz.toFixed(2)} Hz)`);
  await host.close();
}

// Without WebAssembly the page says so; without Web Audio it plays silent and says so;
// and where sound must wait for a gesture, "Click for sound" is offered until a key or
// a click starts it.
async function missingPieces() {
  const cases = [
    { what: 'WebAssembly', before: () => { delete window.WebAssembly; }, address: served,
      message: 'This browser cannot play the intro: it has no WebAssembly, or it is turned off.' },
    { what: 'Web Audio', before: () => { delete window.AudioContext; delete window.webkitAudioContext; },
      address: `${served}?image=sound.img`, message: 'This browser has no Web Audio: the intro plays without sound.' },
  ];
  for (const c of cases) {
    const page = await open(c.address, { before: c.before });
    await waitFor(page, `!document.getElementById('message').hidden`, 10);
    const message = await pageState(page, () => document.getElementById('message-text').textContent);
    check(message === c.message, `without ${c.what}: "${message}"`);
    await page.close();
  }
  // Chromium under automation lets sound start at once; a browser that waits for a
  // gesture starts its contexts suspended, as these now do. The menu's answer on the
  // page is that gesture; answered by the link, "Click for sound" is offered until a key
  // or a click starts it.
  const suspended = () => {
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(options) {
        super(options);
        this.suspend();
      }
    };
  };
  const offer = (page) => pageState(page, () => ({
    offered: !document.getElementById('sound').hidden, running: retrace.state.audioRunning,
  }));
  const answered = await open(`${served}?image=sound.img`, { before: suspended });
  await waitFor(answered, 'retrace.state.shownAt.length > 5', 10);
  const waiting = await offer(answered);
  await press(answered, 'Digit1');
  await waitFor(answered, 'retrace.state.audioRunning', 10).catch(() => {});
  const started = await offer(answered);
  check(!waiting.offered && !waiting.running && !started.offered && started.running,
    `the key that answers the menu starts the sound, no offer needed (${JSON.stringify([waiting, started])})`);
  await answered.close();
  const linked = await open(`${served}?image=sound.img&sound=1`, { before: suspended });
  await waitFor(linked, `!document.getElementById('sound').hidden`, 10).catch(() => {});
  const offered = await offer(linked);
  await press(linked, 'KeyQ');
  await waitFor(linked, 'retrace.state.audioRunning', 10).catch(() => {});
  const then = await offer(linked);
  check(offered.offered && !offered.running && !then.offered && then.running,
    `answered by ?sound=1: "Click for sound" is offered, and a key starts it (${JSON.stringify([offered, then])})`);
  await linked.close();
}

async function fullScreenFromTheKeyboard() {
  const page = await open(served);
  await waitFor(page, 'retrace.state.shownAt.length > 2', 10);
  for (const [keys, what] of [[['F11'], 'F11'], [['Alt', 'Enter'], 'Alt+Enter']]) {
    await page.keyboard.press(keys.join('+'));
    await waitFor(page, `document.fullscreenElement === document.getElementById('screen')`, 5)
      .then(() => check(true, `${what} switches full screen on`), () => check(false, `${what} switches full screen on`));
    await page.keyboard.press(keys.join('+'));
    await waitFor(page, 'document.fullscreenElement === null', 5)
      .then(() => check(true, `${what} switches it off`), () => check(false, `${what} switches it off`));
  }
  // A key held when the page loses the focus comes up then, and not again. (The Alt
  // of Alt+Enter went to the PC, and its release may still be on its way.)
  await page.waitForTimeout(300);
  await page.keyboard.down('KeyA');
  await waitFor(page, 'retrace.state.keys.at(-1).down', 5);
  const sent = await pageState(page, () => retrace.state.keys.length);
  await pageState(page, () => window.dispatchEvent(new Event('blur')));
  await waitFor(page, `retrace.state.keys.length > ${sent}`, 5).catch(() => {});
  await page.keyboard.up('KeyA');
  await page.waitForTimeout(200);
  const keys = (await pageState(page, () => retrace.state.keys)).slice(sent - 1).map((k) => k.down);
  check(JSON.stringify(keys) === '[true,false]', `a key held when the focus goes comes up once (${JSON.stringify(keys)})`);
  await page.close();
}


// The control bar, by mouse: pause, a step, fast while held, a saved picture (the
// headless picture of that refresh, as a PNG of the same kind), and a shared link that,
// opened, pauses at the same refresh with the same picture; the same for the sound
// menu's text screen, with ?sound in the link. By keyboard: Tab goes through the bar.
async function controlBar() {
  const page = await open(served);
  await waitFor(page, 'retrace.state.shownAt.length > 60', 10);
  const click = async (id) => {
    await page.mouse.move(5, 5);
    await page.mouse.move(8, 8);
    await page.click(`#bar-${id}`);
  };
  const save = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), click('save')]);
    return { name: download.suggestedFilename(), picture: readPng(await download.path()) };
  };
  await click('pause');
  await waitFor(page, `retrace.state.runState === 'paused'`, 10);
  const at = await pageState(page, () => retrace.state.stateRefresh);
  await click('step');
  await waitFor(page, `retrace.state.stateRefresh === ${at + 1}`, 10);
  const moments = [`refresh:${at}`, `refresh:${at + 1}`];
  const expected = dumps('bar', moments, ['--press', 'space@pass:420']);
  const saved = await save();
  const result = comparePictures(saved.picture, expected[moments[1]]);
  check(saved.name === `retrace-refresh-${at + 1}.png` && saved.picture.type === 3 && result === 'the same',
    `Pause, Step, Save picture: ${saved.name}, indexed, the headless picture at ${moments[1]} (${result})`);
  await click('share');
  await waitFor(page, `document.getElementById('share-box').open`, 5);
  const link = await pageState(page, () => document.getElementById('share-link').value);
  const embed = await pageState(page, () => document.getElementById('share-embed').value);
  check(link === `${served}?pause-at=refresh:${at + 1}`, `Share: the link to the moment (${link})`);
  check(embed.startsWith(`<iframe src="${served}"`) && embed.includes('width="640" height="480"'),
    `Share: the embed code (${embed})`);
  await page.keyboard.press('Escape');
  const reopened = await open(link);
  await waitFor(reopened, `retrace.state.paused === 'refresh:${at + 1}'`, 30);
  const again = comparePictures(await pageState(reopened, () => retrace.picture()), expected[moments[1]]);
  check(again === 'the same', `the shared link reopened: the same picture (${again})`);
  await reopened.close();
  await page.mouse.move(5, 5);
  await page.mouse.move(8, 8);
  await page.hover('#bar-pause');
  await click('pause');
  await waitFor(page, `retrace.state.runState === ''`, 10);
  await page.mouse.move(5, 5);
  await page.mouse.move(8, 8);
  const fast = await page.$('#bar-fast');
  const box = await fast.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await waitFor(page, `retrace.state.runState === 'fast'`, 10)
    .then(() => check(true, 'Fast held runs fast'), () => check(false, 'Fast held runs fast'));
  await page.mouse.up();
  await waitFor(page, `retrace.state.runState === ''`, 10)
    .then(() => check(true, 'Fast let go: at the pace again'), () => check(false, 'Fast let go: at the pace again'));
  // Tab goes to the bar's controls, each shown with its focus; the picture has none.
  await pageState(page, () => document.getElementById('picture').focus());
  const order = [];
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('Tab');
    order.push(await pageState(page, () => document.activeElement.id));
  }
  const outlines = await pageState(page, () => {
    const outline = (element) => getComputedStyle(element).outlineStyle;
    const focused = outline(document.activeElement);
    document.getElementById('picture').focus();
    return { focused, picture: outline(document.getElementById('picture')) };
  });
  check(order.join() === 'bar-pause,bar-step,bar-fast' && outlines.focused !== 'none' && outlines.picture === 'none',
    `Tab goes through the bar (${order.join(', ')}), its focus shown (${outlines.focused}), the picture's not (${outlines.picture})`);
  await page.close();

  // The sound menu's text screen, saved and shared.
  const menu = await open(`${served}?sound&pause-at=refresh:40`);
  await waitFor(menu, `retrace.state.paused === 'refresh:40'`, 30);
  const text = dumps('menu', ['refresh:40'], ['--sound', '--press', '4@2,space@pass:420'])['refresh:40'];
  const [download] = await Promise.all([menu.waitForEvent('download'), menu.click('#bar-save')]);
  const textSaved = readPng(await download.path());
  const textResult = comparePictures(textSaved, text);
  check(textSaved.type === 2 && textResult === 'the same', `the text screen saved: RGB, the headless picture (${textResult})`);
  // Answered by its button, the run shared later: the link has ?sound and the answer at
  // its time, and opened it comes to the same picture.
  await menu.click('#bar-pause');
  await waitFor(menu, `retrace.state.runState === ''`, 10);
  await menu.click('#menu button[data-key="Digit2"]');
  await waitFor(menu, `retrace.state.keys.length === 2`, 10);
  await menu.waitForTimeout(500);
  await menu.click('#bar-share');
  await waitFor(menu, `document.getElementById('share-box').open`, 5);
  const menuLink = await pageState(menu, () => document.getElementById('share-link').value);
  const keys = await pageState(menu, () => retrace.state.keys);
  const refresh = await pageState(menu, () => retrace.state.stateRefresh);
  const answer = `keys=Digit2@${keys[0].time}-${keys[1].time}`;
  check(menuLink === `${served}?sound&${answer}&pause-at=refresh:${refresh}`, `the link has ?sound and the answer (${menuLink})`);
  const answered = dumps('answered', [`refresh:${refresh}`], ['--sound', ...holds('2', keys), '--press', 'space@pass:420']);
  const shared = await open(menuLink);
  await waitFor(shared, `retrace.state.paused === 'refresh:${refresh}'`, 30);
  const sharedResult = comparePictures(await pageState(shared, () => retrace.picture()), answered[`refresh:${refresh}`]);
  check(sharedResult === 'the same', `the link with the answer reopened: the headless picture at refresh:${refresh} (${sharedResult})`);
  await shared.close();
  await menu.close();
}

// A phone: touch only, portrait and landscape. A tap on the picture is Space and ends
// the intro, and then the exit screen's hold; the sound menu's buttons, and ?sound=N,
// answer it as the key N does on the command line; the picture is as large as the
// screen allows, and the caption covers none of it.
async function phone() {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3,
  });
  execFileSync(retrace, ['image', 'build', '--exit-options', '1', '-o', path.join(work, 'held.img')]);
  // The taps' run plays on to the end of the reveal while the menu's runs are played.
  const page = await open(`${served}?trace&image=held.img`, { on: context });
  const tapPicture = async (on) => {
    const at = await pageState(on, () => retrace.placed());
    await on.touchscreen.tap(at.x + at.width / 2, at.y + at.height / 2);
  };
  // Each answer, by its button and by ?sound=N, is the run the command line has with
  // that key held as long.
  const answers = [1, 2, 3, 4];
  const runs = [];
  for (const n of answers) {
    runs.push({ n, by: 'button', page: await open(`${served}?trace&sound`, { on: context }) });
    runs.push({ n, by: `?sound=${n}`, page: await open(`${served}?trace&sound=${n}`, { on: context }) });
  }
  for (const run of runs) {
    await waitFor(run.page, 'retrace.state.shownAt.length > 3', 10);
    if (run.by === 'button') {
      const words = await pageState(run.page, () => document.getElementById('caption').textContent);
      if (run.n === 1) check(words.startsWith('Tap an answer: the sound menu'), `the menu's caption: "${words}"`);
      await run.page.tap(`#menu button[data-key="Digit${run.n}"]`);
    }
  }
  for (const run of runs) {
    await waitFor(run.page, `retrace.state.trace.some((l) => l.startsWith('{"pass":30,'))`, 30);
    // Up to the pass before which the command line's run presses Space.
    const trace = await pageState(run.page, () => retrace.state.trace.slice(0,
      (retrace.state.trace.findIndex((l) => l.startsWith('{"pass":440,')) + 1 || Infinity) - 1));
    const keys = holds(String(run.n), await pageState(run.page, () => retrace.state.keys));
    const native = nativeTrace(`answer-${run.n}`, ['--sound', ...keys, '--press', 'space@pass:450']);
    const difference = firstDifference(trace, native);
    const hidden = await pageState(run.page, () => document.getElementById('menu').hidden);
    check(difference === null && hidden, `the answer ${run.n} by ${run.by}: the headless trace (${difference || `${trace.length} lines`})`);
    await run.page.close();
  }

  await waitFor(page, `retrace.state.trace.some((l) => l.startsWith('{"pass":405,'))`, 30);
  await tapPicture(page);
  await waitFor(page, `retrace.state.trace.some((l) => l.includes('"event":"exit_hold"'))`, 30);
  await page.waitForTimeout(300);
  await tapPicture(page);
  const ended = await waitFor(page, 'retrace.state.ended !== null', 10).then(() => true, () => false);
  const trace = await pageState(page, () => retrace.state.trace);
  const expected = nativeTrace('tapped', ['--image', 'held.img', ...holds('space', await pageState(page, () => retrace.state.keys))]);
  const difference = firstDifference(trace, expected);
  check(ended && difference === null && trace.length === expected.length,
    `a tap ends the intro, a second the exit screen's hold: the headless trace (${difference || `${trace.length} lines`})`);
  const caption = await pageState(page, () => document.getElementById('caption').textContent);
  check(caption.includes('Play again') && !/Space|F\d|Alt/.test(caption), `the caption speaks of touch ("${caption}")`);
  await page.close();

  // The picture at its largest, the caption beside it, the controls within reach.
  for (const [width, height, touch] of [[390, 844, true], [844, 390, true], [1280, 800, false]]) {
    const view = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
    const shown = await open(served, { on: view });
    await waitFor(shown, 'retrace.state.shownAt.length > 3', 10);
    const boxes = await pageState(shown, () => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { picture: box('picture'), caption: box('caption'), bar: box('bar') };
    });
    const { picture, caption: words } = boxes;
    const overlaps = !(words.right <= picture.left || words.left >= picture.right ||
      words.bottom <= picture.top || words.top >= picture.bottom);
    const largest = Math.abs(Math.min(width / 4, height / 3) - picture.width / 4) < 1;
    await shown.screenshot({ path: path.join(work, `layout-${width}x${height}.png`) });
    check(largest && !overlaps && words.height > 0,
      `${width} x ${height}: the picture ${picture.width.toFixed(0)} x ${picture.height.toFixed(0)}, the caption beside it`);
    if (touch) {
      // The controls by touch alone: a tap beside the picture brings them (in landscape
      // hidden during play), Pause pauses.
      const hidden = await pageState(shown, () => document.getElementById('bar').classList.contains('hidden'));
      await shown.touchscreen.tap(width - 4, height / 2);
      await shown.tap('#bar-pause');
      const paused = await waitFor(shown, `retrace.state.runState === 'paused'`, 5).then(() => true, () => false);
      check(paused && hidden === (width > height), `${width} x ${height}: the bar ${hidden ? 'hidden' : 'shown'} during play; a tap beside the picture, then Pause, pauses`);
    }
    await shown.close();
    await view.close();
  }
  await context.close();
}

// The editor: a refused scroll text says the image tool's reason beside its field; the
// edit that builds plays at once (the headless trace of the downloaded image); the image
// is `image build --assets` of the downloaded zip, byte for byte, and again with a
// picture and a font dropped (assetPngsDropped); RETRACE.EXE is the
// build's with that image in the image's place, and the image plays in DOSBox as on the
// emulated PC.
async function editorAndDownloads() {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await open(`${served}?trace`, { on: context });
  await waitFor(page, 'retrace.state.shownAt.length > 3', 10);
  const loadedBefore = Object.keys(bytesServed).filter((name) => /editor|record|video|webm|zip|RETRACE/.test(name));
  check(loadedBefore.length === 0, `the editor and the DOS program are not fetched before they are used (${loadedBefore})`);
  await page.click('#bar-edit', { force: true });
  await waitFor(page, `document.getElementById('editor') && !document.getElementById('editor').hidden`, 20);

  // A character the font lacks: the command line's reason for the same file.
  await page.fill('#editor-scroll', 'A TILDE ~ HERE');
  await waitFor(page, `document.getElementById('editor-scroll-why').textContent !== ''`, 10);
  const why = await pageState(page, () => document.getElementById('editor-scroll-why').textContent);
  const refused = path.join(work, 'refused');
  execFileSync(retrace, ['image', 'extract', path.join(work, 'stored.img'), refused]);
  execFileSync(retrace, ['image', 'extract', path.join(work, 'stored.img'), path.join(work, 'stored-assets')]);
  fs.writeFileSync(path.join(refused, 'scroll-text.txt'), 'A TILDE ~ HERE'.padEnd(220) + '\n');
  let nativeWhy = '';
  try {
    execFileSync(retrace, ['image', 'build', '--assets', refused, '-o', path.join(work, 'refused.img')], { stdio: 'pipe' });
  } catch (error) {
    nativeWhy = String(error.stderr).trim();
  }
  const reason = why.replace(/\. The last intro that built plays on\.$/, '');
  check(nativeWhy !== '' && nativeWhy.endsWith(`/${reason}`), `a refused scroll text: "${reason}", as image build says it`);

  const runs = await pageState(page, () => retrace.state.runs);
  await page.fill('#editor-scroll', 'made in the page, played at once');
  await page.check('#editor-effect-boxes input[data-bit="1"]');
  await waitFor(page, `retrace.state.runs > ${runs} && retraceEditor.state.builds > 0 && ` +
    `document.getElementById('editor-scroll-why').textContent === ''`, 10);
  const count = await pageState(page, () => document.getElementById('editor-scroll-count').textContent);
  check(count === '32 of 220 characters; 188 blanks are added at the end', `the scroll text's count: "${count}"`);
  const saved = {};
  for (const [button, name] of [['image', 'retrace.img'], ['assets', 'retrace-assets.zip'], ['exe', 'RETRACE.EXE']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#editor-get-${button}`)]);
    check(download.suggestedFilename() === name, `the ${button} download is ${download.suggestedFilename()}`);
    saved[button] = path.join(work, `edited-${name}`);
    await download.saveAs(saved[button]);
  }
  await waitFor(page, `retrace.state.trace.some((l) => l.startsWith('{"pass":300,'))`, 30);
  const upToPass300 = () => retrace.state.trace.slice(0, retrace.state.trace.findIndex((l) => l.startsWith('{"pass":300,')));
  const trace = await pageState(page, upToPass300);
  await page.click('#bar-share', { force: true });
  await waitFor(page, `document.getElementById('share-box').open`, 5);
  const link = await pageState(page, () => document.getElementById('share-link').value);
  await page.keyboard.press('Escape');
  const dropped = await assetPngsDropped(page);
  const again = {};
  for (const [button, name] of [['image', 'retrace.img'], ['assets', 'retrace-assets.zip']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#editor-get-${button}`)]);
    again[button] = path.join(work, `dropped-${name}`);
    await download.saveAs(again[button]);
  }
  await page.close();

  const image = fs.readFileSync(saved.image);
  const expected = nativeTrace('edited', ['--image', saved.image, '--press', 'space@pass:400']).slice(0, trace.length);
  const difference = firstDifference(trace, expected);
  check(difference === null && trace.length > 0, `the edit plays at once: the headless trace of the downloaded image (${difference || `${trace.length} lines`})`);

  // The link carries the edit: the next visitor's page plays the same run. A link's edit
  // that is damaged, too large or no edit is refused in one line, the built-in intro playing.
  const edit = new URL(link).searchParams.get('edit') || '';
  check(edit.length > 0 && edit.length <= 2048, `the shared link carries the edit (${edit.length} characters)`);
  const linked = await open(`${link}&trace`, { on: context });
  await waitFor(linked, `retrace.state.trace.some((l) => l.startsWith('{"pass":300,'))`, 30);
  const linkedTrace = await pageState(linked, upToPass300);
  const linkedDifference = firstDifference(linkedTrace, expected);
  check(linkedDifference === null && linkedTrace.length === trace.length,
    `the link's edit plays the downloaded image's run (${linkedDifference || `${linkedTrace.length} lines`})`);
  await linked.close();
  const packed = (value) => zlib.deflateRawSync(typeof value === 'string' ? value : JSON.stringify(value)).toString('base64url');
  const refusals = [
    ['damaged', 'AAAAAAAA', 'it is damaged'],
    ['too long', 'A'.repeat(3000), 'it is 3000 characters long'],
    ['a deflated bomb', packed(' '.repeat(200000)), 'it unpacks to more than 16,384 bytes'],
    ['not an edit', packed({ picture: 'x' }), 'it is not an edit: "picture"'],
    ['against the rules', packed({ scroll: 'A ~' }), "scroll-text.txt: line 1, column 3: '~'"],
  ];
  for (const [what, value, words] of refusals) {
    const refused = await open(`${served}?edit=${value}`, { on: context });
    await waitFor(refused, 'retrace.state.runs === 1 && retrace.state.shownAt.length > 3', 20);
    const said = await pageState(refused, () => [document.getElementById('message-text').textContent,
      document.getElementById('message-detail').textContent]);
    check(said[0] === 'The edit in the link cannot be used: the built-in intro plays.' && said[1].startsWith(words),
      `a link's edit ${what}: refused ("${said[1]}"), the built-in intro plays`);
    await refused.close();
  }
  // The single file holds the player only, and says so.
  const single = await open(pathToFileURL(path.join(pageFolder, 'retrace.html')).href, { on: context });
  await waitFor(single, `document.getElementById('bar-edit')`, 10);
  await single.click('#bar-edit', { force: true });
  await waitFor(single, `!document.getElementById('message').hidden`, 10);
  const singleSaid = await pageState(single, () => document.getElementById('message-detail').textContent);
  check(singleSaid.includes('single-file page holds the player only'), `the single file's Edit...: "${singleSaid}"`);
  await single.close();
  await context.close();
  const shown = execFileSync(retrace, ['image', 'show', saved.image], { encoding: 'utf8' });
  check(/MADE IN THE PAGE/.test(shown) && /STAR_STREAKS/.test(shown), 'the downloaded image holds the edit: the text in capitals, star streaks on');

  const unpacked = path.join(work, 'unpacked');
  execFileSync('python3', ['-m', 'zipfile', '-e', saved.assets, unpacked]);
  const rebuilt = path.join(work, 'rebuilt.img');
  execFileSync(retrace, ['image', 'build', '--assets', path.join(unpacked, 'retrace-assets'), '-o', rebuilt]);
  check(Buffer.compare(fs.readFileSync(rebuilt), image) === 0, 'the image is image build --assets of the zip, byte for byte');
  // And with a picture and a font dropped on the editor.
  const droppedAssets = path.join(work, 'dropped-unpacked');
  execFileSync('python3', ['-m', 'zipfile', '-e', again.assets, droppedAssets]);
  const droppedRebuilt = path.join(work, 'dropped-rebuilt.img');
  execFileSync(retrace, ['image', 'build', '--assets', path.join(droppedAssets, 'retrace-assets'), '-o', droppedRebuilt]);
  const extracted = path.join(work, 'dropped-extracted');
  execFileSync(retrace, ['image', 'extract', again.image, extracted]);
  const holds = ['picture', 'font'].every((asset) =>
    Buffer.compare(readPng(path.join(extracted, `${asset}.png`)).indices, dropped[asset]) === 0);
  check(Buffer.compare(fs.readFileSync(droppedRebuilt), fs.readFileSync(again.image)) === 0 && holds,
    'with a dropped picture and font: the image holds them and is image build --assets of the zip, byte for byte');

  if (!dosExe) {
    console.log('skip the DOS program: this build has no RETRACE.EXE');
  } else {
    const program = fs.readFileSync(saved.exe);
    const built = fs.readFileSync(dosExe);
    const at = 32 + 4128;
    const outside = program.length === built.length &&
      Buffer.compare(program.subarray(0, at), built.subarray(0, at)) === 0 &&
      Buffer.compare(program.subarray(at + image.length), built.subarray(at + image.length)) === 0;
    check(outside && Buffer.compare(program.subarray(at, at + image.length), image) === 0,
      'RETRACE.EXE is the build\'s with the downloaded image in the image\'s place');
    if (dosTests) {
      let result = { code: 0, out: '' };
      try {
        result.out = execFileSync(dosTests, ['--gtest_filter=DosboxRun/GivenImage.*'],
          { env: { ...process.env, RETRACE_DOSBOX_IMAGE: saved.image }, encoding: 'utf8', stdio: 'pipe' });
      } catch (error) {
        result = { code: error.status ?? error.code, out: `${error.stdout || error.message}` };
      }
      const skipped = /\[  SKIPPED \]/.test(result.out);
      if (skipped) console.log('skip DOSBox: it, Xvfb or xdotool is not installed');
      else check(result.code === 0, `the edited image in DOSBox gives the emulated PC's passes${result.code ? `:\n${result.out}` : ''}`);
    }
  }
}

// picture.png files dropped on the editor and font.png files chosen in it:
// each refused in the words of `image build --assets` of a folder holding the same file,
// the last intro playing on; the good ones, filtered, interlaced, with chunks the tool
// passes over, restart the intro at once. Gives the indices of the good ones.
async function assetPngsDropped(page) {
  const picture = readPng(path.join(work, 'stored-assets', 'picture.png'));
  const font = readPng(path.join(work, 'stored-assets', 'font.png'));
  const ownPicture = picture.indices.map((index, i) => (i % 320 === 7 && i < 320 * 140 ? 1 : index));
  const redBlack = Buffer.from(picture.palette);
  redBlack[0] = 200;
  const inBand = Buffer.from(picture.indices);
  inBand[160 * 320 + 10] = 5;
  const ownFont = Buffer.from(font.indices.map((index) => (index === 2 ? 3 : index)));
  const badFont = Buffer.from(font.indices);
  badFont[5 * 320 + 3] = 7;
  const stored = fs.readFileSync(path.join(work, 'stored-assets', 'picture.png'));
  const plteBroken = Buffer.from(stored);
  plteBroken[8 + 25 + 8 + 4] ^= 1;  // a byte of the PLTE after IHDR
  const picturePng = (fields) => pngFile({ width: 320, height: 200, palette: picture.palette, indices: picture.indices, ...fields });
  const cases = [
    ['picture.png', 'not a PNG', fs.readFileSync(path.join(work, 'stored-assets', 'intro.json'))],
    ['picture.png', 'past the size bound', Buffer.concat([stored, Buffer.alloc(1 << 20)])],
    ['picture.png', 'cut short in its IDAT', stored.subarray(0, 2000)],
    ['picture.png', 'a PLTE with a bad CRC', plteBroken],
    ['picture.png', 'no IEND', stored.subarray(0, stored.length - 12)],
    ['picture.png', 'no PLTE', pngFile({ width: 320, height: 200, raw: Buffer.alloc(321 * 200) })],
    ['picture.png', 'rows for half its height', picturePng({ raw: Buffer.alloc(321 * 100) })],
    ['picture.png', 'a filter type past 4', picturePng({ raw: Buffer.alloc(321 * 200).fill(7, 321 * 5, 321 * 5 + 1) })],
    ['picture.png', 'the font sheet', fs.readFileSync(path.join(work, 'stored-assets', 'font.png'))],
    ['picture.png', 'RGB', pngFile({ width: 320, height: 200, colourType: 2 })],
    ['picture.png', '4-bit indexed', pngFile({ width: 320, height: 200, bitDepth: 4, palette: picture.palette })],
    ['picture.png', 'entry 0 not black', picturePng({ palette: redBlack })],
    ['picture.png', 'a pixel in the scroller\'s band', picturePng({ indices: inBand })],
    ['font.png', 'an index the font does not use', pngFile({ width: 320, height: 116, palette: font.palette, indices: badFont })],
    ['picture.png', 'good: every filter, a tRNS and a tEXt', picturePng({ indices: ownPicture, filter: (y) => y % 5,
      extra: [['tRNS', Buffer.from([255, 0])], ['tEXt', Buffer.from('Comment\0drawn for the test')]] })],
    ['font.png', 'good: Adam7, every filter', pngFile({ width: 320, height: 116, palette: font.palette, indices: ownFont,
      interlaced: true, filter: (y) => (y * 3) % 5 })],
  ];
  for (const [name, what, bytes] of cases) {
    const folder = path.join(work, 'dropped', what.replace(/\W+/g, '-'));
    fs.cpSync(path.join(work, 'stored-assets'), folder, { recursive: true });
    fs.writeFileSync(path.join(folder, name), bytes);
    let nativeWhy = '';
    try {
      execFileSync(retrace, ['image', 'build', '--assets', folder, '-o', path.join(folder, 'built.img')], { stdio: 'pipe' });
    } catch (error) {
      nativeWhy = String(error.stderr).trim();
    }
    const before = await pageState(page, () => {
      retraceEditor.state.refused = null;
      return { runs: retrace.state.runs, taken: retraceEditor.state.taken };
    });
    if (name === 'font.png') {
      await page.setInputFiles('#editor-font-file', { name, mimeType: 'image/png', buffer: bytes });
    } else {
      await page.evaluate((base64) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'dropped.png'));
        document.getElementById('editor-picture-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer }));
      }, bytes.toString('base64'));
    }
    await waitFor(page, `retraceEditor.state.refused !== null || retrace.state.runs > ${before.runs}`, 10);
    const said = await pageState(page, () => retraceEditor.state.refused);
    const after = await pageState(page, () => ({ runs: retrace.state.runs, taken: retraceEditor.state.taken }));
    if (what.startsWith('good')) {
      check(nativeWhy === '' && said === null && after.taken === before.taken + 1,
        `${name} ${what}: taken, the intro restarted, as image build takes it${nativeWhy ? ` (it says "${nativeWhy}")` : ''}`);
    } else {
      const same = said !== null && nativeWhy.endsWith(`${folder}/${said}`);
      check(same && after.runs === before.runs,
        `${name} ${what}: "${said}", as image build says it${same ? '' : ` ("${nativeWhy}")`}, the intro playing on`);
    }
  }
  return { picture: Buffer.from(ownPicture), font: ownFont };
}

// The video of a run with sound, paused at a refresh: a frame for every refresh up to it,
// each a refresh's period long; a frame against the headless picture of that refresh,
// within the codec's loss; the sound against the headless run's audio file.
async function videoOfTheRun() {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await open(`${served}?sound=1`, { on: context });
  await waitFor(page, 'retrace.state.shownAt.length > 200', 30);
  await page.keyboard.press('F9');
  await waitFor(page, `retrace.state.runState === 'paused'`, 10);
  const last = await pageState(page, () => retrace.state.stateRefresh);
  const keys = await pageState(page, () => retrace.state.keys);
  await page.click('#bar-edit', { force: true });
  await waitFor(page, `document.getElementById('editor') && !document.getElementById('editor').hidden`, 20);
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click('#editor-get-video')]);
  const file = path.join(work, 'run.webm');
  await download.saveAs(file);
  const made = await pageState(page, () => retraceEditor.state.video);
  console.log(`     the video: ${made.frames} refreshes, ${made.seconds.toFixed(2)} s of the run, made ${made.speed.toFixed(1)} times as fast as it plays`);
  await page.close();
  await context.close();

  const probe = (args) => execFileSync('ffprobe', ['-v', 'error', ...args, file], { encoding: 'utf8' }).trim();
  const packets = probe(['-select_streams', 'v', '-show_entries', 'packet=pts_time', '-of', 'csv=p=0'])
    .split('\n').map(Number).sort((a, b) => a - b);
  const duration = Number(probe(['-show_entries', 'format=duration', '-of', 'csv=p=0']));
  const period = 1 / 70.086;
  const steps = packets.slice(2).map((t, i) => t - packets[i + 1]);
  const even = steps.every((step) => Math.abs(step - period) < 0.0011);
  check(packets.length === last + 1 && even && Math.abs(duration - (packets[packets.length - 1] + period)) < 0.002,
    `the video: a frame for each of refreshes 0 to ${last} (${packets.length}), a refresh apart, ${duration.toFixed(3)} s`);

  const refresh = 120;
  const framePng = path.join(work, 'video-frame.png');
  // The levels and matrix the file declares; ffmpeg's scaler is told them, as it does not
  // take them from the stream by itself.
  const [range, matrix] = probe(['-select_streams', 'v', '-show_entries', 'stream=color_range,color_space', '-of', 'csv=p=0']).split(',');
  const levels = `in_range=${range === 'pc' ? 'full' : 'limited'}:in_color_matrix=${matrix === 'bt709' ? 'bt709' : 'bt601'}`;
  execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${refresh}),scale=320:200:flags=area:${levels}`,
    '-frames:v', '1', '-y', framePng]);
  const decoded = readPng(framePng);
  const expected = dumps('video', [`refresh:${refresh}`], ['--sound', ...holds('1', keys), '--press', 'space@pass:450'])[`refresh:${refresh}`];
  let difference = 0;
  for (let i = 0; i < expected.data.length; i += 4)
    for (let c = 0; c < 3; ++c) difference += Math.abs(decoded.data[i + c] - expected.data[i + c]);
  const mean = difference / (expected.width * expected.height * 3);
  check(mean < 6, `the video's refresh ${refresh}: the headless picture within the codec's loss (mean difference ${mean.toFixed(2)} of 255)`);

  // The sound: the run's own, window by window, against the audio file of the headless
  // run with the same keys, as long as the video's.
  const wav = path.join(work, 'run.wav');
  native(['--sound', ...holds('1', keys), '--audio-out', wav, '--max-seconds', String(duration)]);
  const samples = (bytes) => new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
  const heard = samples(execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a', '-f', 's16le', '-ac', '2', '-ar', '48000', '-'],
    { maxBuffer: 1 << 28 }));
  const run = samples(fs.readFileSync(wav).subarray(44));
  const window = 4800 * 2;
  const level = (array, from) => {
    let sum = 0;
    for (let i = from; i < from + window; ++i) sum += array[i] * array[i];
    return 10 * Math.log10(sum / window + 1e-9);
  };
  let worst = 0;
  let windows = 0;
  for (let from = 0; from + window <= Math.min(heard.length, run.length); from += window) {
    if (level(run, from) < 30) continue;  // below about -60 dBFS: silence either way
    worst = Math.max(worst, Math.abs(level(heard, from) - level(run, from)));
    windows += 1;
  }
  check(windows > 10 && worst < 1.5 && Math.abs(heard.length - run.length) < 48000 * 2 * 0.1,
    `the video's sound is the run's: ${windows} windows of 100 ms within ${worst.toFixed(2)} dB of the headless audio file`);
}

try {
  execFileSync(retrace, ['image', 'build', '-o', path.join(work, 'stored.img')]);
  const parts = [picturesOfMoments, runEndedWithSpace, pausedSteppedAndFast, badImagesDropped,
    fullScreenFromTheKeyboard, soundChosen, urlOptions, missingPieces, controlBar, phone, editorAndDownloads,
    videoOfTheRun];
  // RETRACE_PAGE_PARTS=editorAndDownloads,... runs only those, for working on them.
  const only = process.env.RETRACE_PAGE_PARTS ? process.env.RETRACE_PAGE_PARTS.split(',') : null;
  for (const part of parts.filter((p) => !only || only.includes(p.name))) {
    const start = performance.now();
    await part();
    console.log(`     ${part.name}: ${((performance.now() - start) / 1000).toFixed(1)} s`);
  }
} catch (error) {
  check(false, `the tests ran to their end: ${error.stack}`);
} finally {
  await browser.close();
  server.close();
}
if (failures.length > 0) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
