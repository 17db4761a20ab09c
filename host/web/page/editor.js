'use strict';
// The editor beside the picture, loaded when it is first opened: the image's text assets
// and configuration as fields, packed again at every change by the image tool's own
// rules in the editor's module (retrace_editor.js and .wasm), the intro restarted with
// each image that builds, a picture.png or font.png dropped or chosen, judged by the same
// rules, and the downloads: the image, its assets as a zip, the DOS
// program with the image inside.
window.retraceEditor = (() => {
  const kImageSize = 108944;
  // The DOS program: its MZ header, then the sound driver's place of 102h paragraphs,
  // then the image (dos/exe_layout.inc).
  const kDriverPlaceBytes = 0x102 * 16;
  const kProgramLimit = 1 << 20;
  // The EffectFlags bits, as the intro starts: the reveal's end turns on the Space poll
  // and the scroller, Space the fade-out.
  const kEffects = [
    [0x01, 'Star streaks'], [0x02, 'Picture reveal'], [0x04, 'Space poll (the reveal turns it on at its end)'],
    [0x08, 'Palette cycling'], [0x10, 'Scroller (the reveal turns it on at its end)'], [0x20, 'Fade in'],
    [0x40, 'Fade out (Space turns it on)'], [0x80, 'Sound poll: the music, once a card is chosen'],
  ];
  const kExitOptions = [
    [0x01, 'Plain copy: the exit screen appears at once instead of scrolling in'],
    [0x02, 'Timed: the exit screen is held 2 seconds instead of until Space'],
  ];
  const kSoundIrq = 7;  // what the page's sound offer stores, as --sound does

  let page = null;
  let module = null;
  let panel = null;
  let base = null;        // { bytes, name }: the image edited
  let files = null;       // the text assets as they were written back
  let config = null;      // intro.json, parsed
  let built = null;       // the last image that built
  let builtFiles = null;  // the text assets it was built from
  let pending = 0;
  const $ = (id) => document.getElementById(id);
  const editorState = { builds: 0, refused: null, downloads: [], taken: 0 };

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const element = Object.assign(document.createElement('script'), { src });
      element.onload = resolve;
      element.onerror = () => reject(new Error(`${src} could not be loaded`));
      document.head.append(element);
    });
  }

  async function loadModule() {
    if (module) return module;
    if (location.protocol === 'file:')
      throw new Error('the editor comes with the served page (index.html): the single-file page holds only the player');
    await Promise.all([loadScript('retrace_editor.js'), loadScript('zip_file.js'), loadScript('png_reader.js'),
      window.retracePng ? null : loadScript('png_file.js')]);
    module = await window.createRetraceEditor({ print: console.log, printErr: console.warn });
    return module;
  }

  // Bytes (or a text) in the module's memory, followed by a 0, while `use` runs.
  const withBytes = (bytes, use) => page.withBytes(module, bytes, use);
  const withText = (text, use) => withBytes(new TextEncoder().encode(text), use);
  const text = (pointer) => module.UTF8ToString(pointer);
  const crc32 = (bytes) => withBytes(bytes, (at) => module._editor_crc32(at, bytes.length) >>> 0);

  // Opens the image for editing: its assets written back, or the reason they cannot be.
  function open(bytes, name) {
    const ok = withBytes(bytes, (image) => withText(name, (label) => module._editor_open(image, label)));
    if (!ok) return text(module._editor_message());
    base = { bytes, name };
    files = JSON.parse(text(module._editor_texts()));
    config = JSON.parse(files['intro.json']);
    return null;
  }

  const charset = () => [...files['font-charset.txt'].replace(/\n$/, '')];
  const scrollLength = () => [...files['scroll-text.txt'].replace(/\n$/, '')].length;

  // The scroll text as the file holds it: one line of its fixed length. Small letters
  // become capitals when the font has only capitals; a short text is padded with the
  // font's blank, which every text may hold, and the count says so.
  function scrollFile(typed) {
    const glyphs = charset();
    let chars = [...typed.replace(/\r?\n/g, ' ')];
    if (!glyphs.includes('a') && glyphs.includes('A')) chars = chars.map((c) => c.toUpperCase());
    const length = scrollLength();
    const blank = glyphs[glyphs.length - 1];
    const padding = Math.max(0, length - chars.length);
    return { text: chars.join('') + blank.repeat(padding) + '\n', count: chars.length, padding, length };
  }

  // The exit screen: each line padded with spaces to the screen's 80 columns.
  function exitFile(typed) {
    const lines = typed.replace(/\r\n/g, '\n').replace(/\n$/, '').split('\n');
    return lines.map((line) => line + ' '.repeat(Math.max(0, 80 - [...line].length))).join('\n') + '\n';
  }

  // --- the panel ---
  const style = `
#editor { position: fixed; z-index: 4; background: #111; color: #ccc; overflow: auto;
  box-sizing: border-box; padding: 0.6em 0.9em 1.2em; font: 14px/1.4 system-ui, sans-serif; }
#editor[hidden] { display: none; }
#editor h2 { font-size: 1.05em; margin: 0 0 0.4em; display: flex; justify-content: space-between; }
#editor fieldset { border: 1px solid #333; margin: 0.5em 0; padding: 0.4em 0.6em; }
#editor legend { color: #eee; }
#editor textarea { width: 100%; box-sizing: border-box; background: #000; color: #ddd;
  font: 12px/1.25 ui-monospace, monospace; border: 1px solid #444; }
#editor label { display: block; }
#editor .why { color: #f99; font-size: 0.9em; margin: 0.2em 0; overflow-wrap: anywhere; }
#editor .why:empty { display: none; }
#editor .note { color: #999; font-size: 0.9em; margin: 0.2em 0; }
#editor table input[type=number] { width: 5.5em; }
#editor button { font: inherit; margin: 0.15em 0.2em 0.15em 0; }
#editor progress { width: 100%; }
#editor .drop { border: 1px dashed #555; padding: 0.3em 0.5em; margin: 0.3em 0; cursor: pointer; }
#editor .drop.over { border-color: #ccc; background: #222; }
#editor .drop input { font-size: 0.85em; max-width: 100%; }
body.editing #screen { right: 26em; }
#editor { top: 0; right: 0; bottom: 0; width: 26em; border-left: 1px solid #333; }
@media (max-width: 700px), (max-height: 420px) and (orientation: portrait) {
  body.editing #screen { right: 0; bottom: 55%; }
  #editor { top: 45%; left: 0; width: auto; border-left: 0; border-top: 1px solid #333; }
}`;

  function build(html) {
    const template = document.createElement('template');
    template.innerHTML = html.trim();
    return template.content.firstChild;
  }

  function makePanel() {
    document.head.append(Object.assign(document.createElement('style'), { textContent: style }));
    panel = build(`<aside id="editor" aria-label="Make your own" data-own-keys>
  <h2>Make your own <button type="button" id="editor-close" title="Close the editor">Close</button></h2>
  <p class="note" id="editor-base"></p>
  <fieldset><legend>Scroll text</legend>
    <textarea id="editor-scroll" rows="5" spellcheck="false" aria-describedby="editor-scroll-count"></textarea>
    <p class="note" id="editor-scroll-count" aria-live="polite"></p><p class="why" id="editor-scroll-why"></p></fieldset>
  <fieldset><legend>Exit screen</legend>
    <textarea id="editor-exit" rows="8" cols="80" wrap="off" spellcheck="false"></textarea>
    <p class="note">Lines are 80 characters; shorter ones are filled with spaces.</p>
    <p class="why" id="editor-exit-why"></p></fieldset>
  <fieldset id="editor-effects"><legend>Effects</legend>
    <p class="note">The effects running from the start, in the order each pass runs them.</p>
    <div id="editor-effect-boxes"></div>
    <button type="button" id="editor-showcase">The showcase's set</button>
    <button type="button" id="editor-stored">The image's own</button>
    <p class="why" id="editor-effects-why"></p></fieldset>
  <fieldset><legend>Exit</legend><div id="editor-exit-boxes"></div><p class="why" id="editor-options-why"></p></fieldset>
  <fieldset><legend>Palette cycling</legend>
    <table><thead><tr><th>bytes</th><th>first byte</th><th>down</th><th></th></tr></thead><tbody id="editor-cycle"></tbody></table>
    <button type="button" id="editor-cycle-add">Add a range</button>
    <p class="note">Each range: a count of palette bytes (3 a colour) ending at its first byte, turned each pass.</p>
    <p class="why" id="editor-cycle-why"></p></fieldset>
  <fieldset><legend>Sound</legend>
    <label><input type="checkbox" id="editor-sound"> Offer sound: the sound menu asks for a card</label>
    <p class="why" id="editor-sound-why"></p></fieldset>
  <fieldset><legend>Picture and font</legend>
    <label class="drop" id="editor-picture-drop">picture.png: drop an 8-bit indexed PNG of 320 x 200 here, or
      <input type="file" id="editor-picture-file" accept="image/png"></label>
    <label class="drop" id="editor-font-drop">font.png: drop the font sheet, 320 x 116, here, or
      <input type="file" id="editor-font-file" accept="image/png"></label>
    <p class="note">The downloaded assets hold both as <code>retrace image extract</code> writes them: draw on
    those and drop them back; <code>retrace image build --assets</code> takes them by the same rules.</p>
    <p class="why" id="editor-art-why"></p></fieldset>
  <p class="why" id="editor-why" role="status"></p>
  <fieldset><legend>Take it with you</legend>
    <button type="button" id="editor-get-image">Image (.img)</button>
    <button type="button" id="editor-get-assets">Assets (.zip)</button>
    <button type="button" id="editor-get-exe">DOS program (RETRACE.EXE)</button>
    <button type="button" id="editor-get-video">Video with sound (.webm)</button>
    <div id="editor-video" hidden><progress id="editor-video-progress" max="1" value="0"></progress>
      <button type="button" id="editor-video-cancel">Cancel</button></div>
    <p class="note">The video is of the run on the screen, from its start to the refresh shown, or to its end.</p>
    <p class="note" id="editor-said" role="status"></p></fieldset>
</aside>`);
    document.body.append(panel);
    const boxes = (where, list, key) => {
      for (const [bit, words] of list) {
        const label = build(`<label><input type="checkbox" data-bit="${bit}"> ${words}</label>`);
        label.firstChild.addEventListener('change', () => {
          config[key] = Number(config[key]) ^ bit;
          changed();
        });
        $(where).append(label);
      }
    };
    boxes('editor-effect-boxes', kEffects, 'effect_flags');
    boxes('editor-exit-boxes', kExitOptions, 'exit_options');
    $('editor-close').addEventListener('click', close);
    $('editor-scroll').addEventListener('input', changed);
    $('editor-exit').addEventListener('input', changed);
    $('editor-showcase').addEventListener('click', () => {
      Object.assign(config, JSON.parse(text(module._editor_showcase())));
      showFields();
      changed();
    });
    $('editor-stored').addEventListener('click', () => {
      const own = JSON.parse(files['intro.json']);
      for (const key of ['effect_flags', 'exit_options', 'cycle_table']) config[key] = own[key];
      showFields();
      changed();
    });
    $('editor-cycle-add').addEventListener('click', () => {
      config.cycle_table.push({ byte_count: 0, entry_offset: 0, down: false });
      showCycle();
      changed();
    });
    $('editor-sound').addEventListener('change', (event) => {
      const own = Number(JSON.parse(files['intro.json']).sound_irq);
      config.sound_irq = event.target.checked ? own || kSoundIrq : 0;
      changed();
    });
    for (const [which, kind] of [[0, 'picture'], [1, 'font']]) {
      const file = $(`editor-${kind}-file`);
      file.addEventListener('change', () => {
        if (file.files.length) takePng(which, file.files[0]);
        file.value = '';
      });
      // A drop: marked while a file is over its place, taken when it lands.
      const drop = $(`editor-${kind}-drop`);
      const over = (on) => (event) => {
        event.preventDefault();
        drop.classList.toggle('over', on);
      };
      drop.addEventListener('dragover', over(true));
      drop.addEventListener('dragleave', over(false));
      drop.addEventListener('drop', (event) => {
        over(false)(event);
        if (event.dataTransfer.files.length) takePng(which, event.dataTransfer.files[0]);
      });
    }
    $('editor-get-image').addEventListener('click', () => download(new Blob([built]), 'retrace.img'));
    $('editor-get-assets').addEventListener('click', () => downloadAssets().catch((error) => tell(error.message)));
    $('editor-get-exe').addEventListener('click', () => downloadProgram().catch((error) => tell(error.message)));
    $('editor-get-video').addEventListener('click', () => downloadVideo().catch((error) => tell(error.message)));
    $('editor-video-cancel').addEventListener('click', () => { videoCancelled = true; });
  }

  function showCycle() {
    const rows = config.cycle_table.map((entry, i) => {
      const row = build(`<tr><td><input type="number" min="0" max="32767" aria-label="bytes"></td>
        <td><input type="number" min="0" max="767" aria-label="first byte"></td>
        <td><input type="checkbox" aria-label="down"></td><td><button type="button" title="Remove this range">\u2212</button></td></tr>`);
      const [count, offset, down] = row.querySelectorAll('input');
      count.value = Number(entry.byte_count);
      offset.value = Number(entry.entry_offset);
      down.checked = !!entry.down;
      const update = () => {
        config.cycle_table[i] = { byte_count: Number(count.value), entry_offset: Number(offset.value), down: down.checked };
        changed();
      };
      for (const input of [count, offset, down]) input.addEventListener('input', update);
      row.querySelector('button').addEventListener('click', () => {
        config.cycle_table.splice(i, 1);
        showCycle();
        changed();
      });
      return row;
    });
    $('editor-cycle').replaceChildren(...rows);
  }

  function showFields() {
    for (const [where, key] of [['editor-effect-boxes', 'effect_flags'], ['editor-exit-boxes', 'exit_options']])
      for (const box of $(where).querySelectorAll('input'))
        box.checked = (Number(config[key]) & Number(box.dataset.bit)) !== 0;
    $('editor-sound').checked = Number(config.sound_irq) !== 0;
    showCycle();
  }

  function showBase() {
    const scroll = files['scroll-text.txt'].replace(/\n$/, '');
    $('editor-scroll').value = scroll.replace(/ +$/, '');
    $('editor-exit').value = files['exit-screen.txt'].replace(/ +$/gm, '');
    $('editor-base').textContent = `Editing ${base.name}. Every change that builds restarts the intro.`;
    showFields();
  }

  // The texts as the fields give them, in the files' forms.
  function editedFiles() {
    const scroll = scrollFile($('editor-scroll').value);
    const ordered = ['sound_irq', 'effect_flags', 'exit_options', 'start_colour', 'cycle_table', 'star_rows'];
    const json = `{\n${ordered.map((key) => `  ${JSON.stringify(key)}: ${JSON.stringify(config[key])}`).join(',\n')}\n}\n`;
    return {
      scroll,
      files: {
        ...files,
        'scroll-text.txt': scroll.text,
        'exit-screen.txt': exitFile($('editor-exit').value),
        'intro.json': json,
      },
    };
  }

  // Where a refusal belongs: the field of the file and the key it names.
  function fieldOf(line) {
    if (line.startsWith('scroll-text.txt') || line.startsWith('font-charset.txt')) return 'editor-scroll-why';
    if (line.startsWith('exit-screen.txt')) return 'editor-exit-why';
    if (/^intro\.json: (cycle_table|--)/.test(line)) return 'editor-cycle-why';
    if (line.startsWith('intro.json: effect_flags')) return 'editor-effects-why';
    if (line.startsWith('intro.json: exit_options')) return 'editor-options-why';
    if (line.startsWith('intro.json: sound_irq')) return 'editor-sound-why';
    if (line.startsWith('picture.png') || line.startsWith('font.png')) return 'editor-art-why';
    return 'editor-why';
  }

  function changed() {
    showCount();
    clearTimeout(pending);
    pending = setTimeout(rebuild, 200);
  }
  function showCount() {
    const { scroll } = editedFiles();
    const over = scroll.count - scroll.length;
    $('editor-scroll-count').textContent = over > 0
      ? `${scroll.count} of ${scroll.length} characters: ${over} too many`
      : `${scroll.count} of ${scroll.length} characters` +
        (scroll.padding ? `; ${scroll.padding} blanks are added at the end` : '');
  }

  // Packs the fields; an image that builds plays at once, one that does not says why
  // beside its field while the last good one plays on.
  function rebuild() {
    const edited = editedFiles().files;
    const ok = withText(JSON.stringify(edited), (json) => module._editor_build(json));
    for (const why of panel.querySelectorAll('.why')) why.textContent = '';
    if (!ok) {
      const line = text(module._editor_message());
      editorState.refused = line;
      $(fieldOf(line)).textContent = `${line}. The last intro that built plays on.`;
      return;
    }
    const at = module._editor_image();
    built = module.HEAPU8.slice(at, at + kImageSize);
    builtFiles = edited;
    editorState.refused = null;
    editorState.builds += 1;
    makeLinkEdit().catch(() => { linkText = null; }).then(() => page.play(built, 'the edited intro', { edit: linkText }));
  }

  // picture.png (0) or font.png (1) from a file dropped or chosen: read here, judged by
  // the image tool's rules in the module; one that is taken replaces the image's own
  // and the texts are packed over it at once, one that is not says why in one line
  // while the last intro that built plays on.
  async function takePng(which, file) {
    const name = which === 0 ? 'picture.png' : 'font.png';
    const refused = (line) => {
      editorState.refused = line;
      $('editor-art-why').textContent = `${line}. The last intro that built plays on.`;
    };
    if (!window.retracePngReader.supported) return refused(`${name}: this browser cannot unpack a PNG (no DecompressionStream)`);
    let png;
    try {
      png = await window.retracePngReader.decodeAsset(file, name, (header) => {
        if (!module._editor_png_header(which, header.width, header.height, header.bitDepth, header.colourType))
          throw new Error(text(module._editor_message()));
      }, crc32);
    } catch (error) {
      return refused(error.message);
    }
    const ok = withBytes(png.pixels, (pixels) => withBytes(png.palette,
      (palette) => module._editor_take_png(which, pixels, palette, png.palette.length / 3)));
    if (!ok) return refused(text(module._editor_message()));
    editorState.taken += 1;
    base.ownArt = true;
    clearTimeout(pending);
    rebuild();
  }

  // --- downloads: all made here, nothing sent anywhere ---
  function tell(words) {
    $('editor-said').textContent = words;
  }
  function download(blob, name) {
    const link = Object.assign(document.createElement('a'), { href: URL.createObjectURL(blob), download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    editorState.downloads.push(name);
    tell(`${name} is saved.`);
  }

  // The folder `image extract` writes, as a zip holding one folder.
  async function downloadAssets() {
    const png = async (which) => {
      const at = module._editor_picture(which) >> 2;
      const [width, height, pixels, palette] = module.HEAP32.subarray(at, at + 4);
      const blob = await window.retracePng.encode({
        width, height, channels: 1,
        pixels: module.HEAPU8.slice(pixels, pixels + width * height),
        palette: module.HEAPU8.slice(palette, palette + 768),
      }, crc32);
      return new Uint8Array(await blob.arrayBuffer());
    };
    const folder = 'retrace-assets';
    const entries = [
      { name: `${folder}/picture.png`, bytes: await png(0) },
      { name: `${folder}/font.png`, bytes: await png(1) },
    ];
    for (const name of ['font-charset.txt', 'scroll-text.txt', 'exit-screen.txt', 'sound-menu.txt', 'intro.json'])
      entries.push({ name: `${folder}/${name}`, bytes: new TextEncoder().encode(builtFiles[name]) });
    download(window.retraceZip.encode(entries, crc32), `${folder}.zip`);
  }

  // RETRACE.EXE as the build made it, fetched only now, with the image in the image's
  // place; the program is taken only when that place holds the stored image, so a file
  // of another layout is never patched blindly.
  async function downloadProgram() {
    tell('Fetching the DOS program\u2026');
    if (location.protocol === 'file:') throw new Error('The DOS program comes with the served page (index.html).');
    const response = await fetch('RETRACE.EXE');
    if (!response.ok) throw new Error(`This page has no DOS program beside it (RETRACE.EXE: ${response.status} ${response.statusText}).`);
    const program = new Uint8Array(await response.arrayBuffer());
    const stored = await page.storedImage();
    const headerBytes = program.length >= 10 ? (program[8] | (program[9] << 8)) * 16 : 0;
    const at = headerBytes + kDriverPlaceBytes;
    const holdsImage = program.length <= kProgramLimit && program[0] === 0x4D && program[1] === 0x5A &&
      at + kImageSize <= program.length && program.subarray(at, at + kImageSize).every((byte, i) => byte === stored[i]);
    if (!holdsImage) throw new Error('RETRACE.EXE beside the page is not the DOS program of this page\'s build.');
    const edited = program.slice();
    edited.set(built, at);
    download(new Blob([edited], { type: 'application/octet-stream' }), 'RETRACE.EXE');
  }

  // The video of the run on the screen, made here by the browser's encoders.
  let videoCancelled = false;
  async function downloadVideo() {
    if ($('editor-get-video').disabled) return;
    if (!window.retraceVideo)
      await Promise.all([loadScript('webm_file.js'), loadScript('video.js'), loadScript('retrace_record.js')]);
    videoCancelled = false;
    $('editor-get-video').disabled = true;
    $('editor-video').hidden = false;
    tell('Making the video\u2026');
    try {
      const made = await window.retraceVideo.record(page, {
        progress: (refresh, last) => {
          if (last) $('editor-video-progress').value = Math.min(1, refresh / last);
          else $('editor-video-progress').removeAttribute('value');
        },
        cancelled: () => videoCancelled,
      });
      editorState.video = { frames: made.frames, seconds: made.seconds, sound: made.sound, speed: made.speed };
      download(made.blob, 'retrace.webm');
      tell(`retrace.webm is saved: ${made.frames} refreshes, ${made.seconds.toFixed(2)} s` +
        `${made.sound ? ' with sound' : ', silent: the run had no sound'}, made ${made.speed.toFixed(1)} times as fast as it plays.`);
    } finally {
      $('editor-get-video').disabled = false;
      $('editor-video').hidden = true;
    }
  }

  // --- the edit in a link: the texts and the configuration, deflated, in base64url ---
  // Only an edit of the built-in image goes into a link, and only a small one; a link's
  // edit is outside input: bounded before and after inflating, checked for its shape
  // here and by the image tool's rules when it is packed.
  const kLinkChars = 2048;
  const kLinkBytes = 16384;
  const kLinkKeys = {
    scroll: 'string', exit: 'string', effect_flags: 'number', exit_options: 'number',
    cycle_table: 'object', sound_irq: 'number',
  };
  let linkText = null;  // the link's edit of the last image built, or null: none fits

  async function deflated(bytes, format) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(format));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  const base64url = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

  async function makeLinkEdit() {
    linkText = null;
    // A link carries texts and settings only: not a picture or font of one's own.
    if (!base.stored || base.ownArt || typeof CompressionStream !== 'function') return;
    const edit = {
      scroll: $('editor-scroll').value,
      effect_flags: Number(config.effect_flags), exit_options: Number(config.exit_options),
      cycle_table: config.cycle_table, sound_irq: Number(config.sound_irq),
    };
    const exit = exitFile($('editor-exit').value);
    if (exit !== files['exit-screen.txt']) edit.exit = $('editor-exit').value;
    const encoded = base64url(await deflated(new TextEncoder().encode(JSON.stringify(edit)), 'deflate-raw'));
    if (encoded.length <= kLinkChars) linkText = encoded;
  }

  // At most `limit` bytes of the inflated stream; more is refused without reading on.
  async function inflatedAtMost(bytes, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel().catch(() => {});
        throw new Error(`it unpacks to more than ${limit.toLocaleString('en-US')} bytes`);
      }
      parts.push(value);
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }

  // The link's edit packed over the built-in image: the image's bytes, or an Error
  // saying in one line why it cannot be used.
  async function fromLink(pageSide, encoded) {
    page = pageSide;
    if (encoded.length > kLinkChars) throw new Error(`it is ${encoded.length} characters long; a link's edit is at most ${kLinkChars}`);
    if (!/^[A-Za-z0-9_-]*$/.test(encoded)) throw new Error('it is not an edit: it holds characters an edit does not');
    if (typeof DecompressionStream !== 'function') throw new Error('this browser cannot unpack it (no DecompressionStream)');
    let edit;
    try {
      const binary = atob(encoded.replace(/-/g, '+').replace(/_/g, '/'));
      const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
      edit = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await inflatedAtMost(bytes, kLinkBytes)));
    } catch (error) {
      throw new Error(/unpacks to more/.test(error.message) ? error.message : 'it is damaged: it does not unpack to an edit');
    }
    if (!edit || typeof edit !== 'object' || Array.isArray(edit))
      throw new Error('it is not an edit');
    for (const [key, value] of Object.entries(edit)) {
      if (!(key in kLinkKeys) || typeof value !== kLinkKeys[key] || value === null)
        throw new Error(`it is not an edit: "${key}" is not one of its fields, or not of its kind`);
    }
    await loadModule();
    if (!panel) makePanel();
    const stored = await page.storedImage();
    const problem = open(stored, 'the built-in image');
    if (problem) throw new Error(problem);
    base.stored = true;
    showBase();
    if ('scroll' in edit) $('editor-scroll').value = edit.scroll;
    if ('exit' in edit) $('editor-exit').value = edit.exit;
    for (const key of ['effect_flags', 'exit_options', 'cycle_table', 'sound_irq'])
      if (key in edit) config[key] = edit[key];
    showFields();
    showCount();
    const edited = editedFiles().files;
    if (!withText(JSON.stringify(edited), (json) => module._editor_build(json)))
      throw new Error(text(module._editor_message()));
    const at = module._editor_image();
    built = module.HEAPU8.slice(at, at + kImageSize);
    builtFiles = edited;
    linkText = encoded;
    return built;
  }

  async function show(pageSide) {
    page = pageSide;
    await loadModule();
    if (!panel) makePanel();
    if (!base) {
      const current = await page.current();
      const problem = open(current.bytes, current.name);
      if (problem) {
        page.say('This image cannot be edited: its assets cannot be written back.', problem);
        return;
      }
      base.stored = current.stored;
      built = current.bytes;
      builtFiles = files;
      showBase();
      showCount();
    }
    panel.hidden = false;
    document.body.classList.add('editing');
    window.dispatchEvent(new Event('resize'));
  }

  function close() {
    panel.hidden = true;
    document.body.classList.remove('editing');
    window.dispatchEvent(new Event('resize'));
  }

  return { show, close, fromLink, state: editorState };
})();
