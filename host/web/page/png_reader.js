'use strict';
// An asset PNG dropped on the editor, read as far as the image tool's libpng reading goes:
// the chunks, the CRCs of the critical ones, IHDR, PLTE, tRNS and IDAT, the five row
// filters and Adam7, for the 8-bit indexed pixels it takes. The browser's
// DecompressionStream inflates the rows. Loaded with the editor, whose module gives the
// CRC-32s (crc32).
window.retracePngReader = (() => {
  const kSignature = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
  // image/indexed_png.h's bound on an asset PNG file, told in input_file's words.
  const kAssetFileBytes = 1 << 20;
  // Adam7's passes: the first column and row, and the steps between them.
  const kPasses = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

  // The zlib stream inflated to exactly `size` bytes: more, less or damage is refused.
  async function inflateExactly(bytes, size) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    const whole = new Uint8Array(size);
    let length = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (value.length > size - length) throw new Error('IDAT: more image data than the pixels need');
        whole.set(value, length);
        length += value.length;
      }
    } catch (error) {
      reader.cancel().catch(() => {});
      throw /^IDAT/.test(error.message) ? error : new Error('IDAT: the compressed image data is damaged');
    }
    if (length < size) throw new Error('Not enough image data');
    return whole;
  }

  // Undoes the row filters of one pass of 8-bit pixels (one byte each) in place.
  function unfilter(data, at, width, rows) {
    const stride = width + 1;
    for (let y = 0; y < rows; ++y) {
      const row = at + y * stride + 1;
      const up = y > 0 ? row - stride : -1;
      const filter = data[row - 1];
      if (filter > 4) throw new Error('bad adaptive filter value');
      for (let x = 0; x < width; ++x) {
        const a = x > 0 ? data[row + x - 1] : 0;
        const b = up >= 0 ? data[up + x] : 0;
        const c = x > 0 && up >= 0 ? data[up + x - 1] : 0;
        let predicted = 0;
        if (filter === 1) predicted = a;
        else if (filter === 2) predicted = b;
        else if (filter === 3) predicted = (a + b) >> 1;
        else if (filter === 4) {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        data[row + x] = (data[row + x] + predicted) & 0xFF;
      }
    }
  }

  // The passes of the rows as laid out in the inflated data: [x0, y0, dx, dy, width, rows].
  function passesOf(width, height, interlaced) {
    if (!interlaced) return [[0, 0, 1, 1, width, height]];
    return kPasses.map(([x0, y0, dx, dy]) =>
      [x0, y0, dx, dy, Math.max(0, Math.ceil((width - x0) / dx)), Math.max(0, Math.ceil((height - y0) / dy))])
      .filter(([, , , , w, h]) => w > 0 && h > 0);
  }

  // An asset PNG (a Blob) named `name` in messages. judgeHeader({ width, height, bitDepth,
  // colourType }) throws the image tool's refusal of the header, before the pixels are
  // inflated. Gives { width, height, pixels, palette (3 bytes an entry) } or throws an
  // Error of one line in the image tool's words where it has them: "picture.png: ...".
  async function decodeAsset(file, name, judgeHeader, crc32) {
    const refuse = (words) => { throw new Error(`${name}: ${words}`); };
    const damaged = (words) => refuse(`damaged PNG (${words})`);
    if (file.size > kAssetFileBytes)
      refuse(`${file.size} bytes; an asset PNG file is at most ${kAssetFileBytes.toLocaleString('en-US')} bytes`);
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length < 8 || kSignature.some((byte, i) => bytes[i] !== byte)) refuse('not a PNG file');
    const view = new DataView(bytes.buffer);
    const chunks = [];
    for (let at = 8; bytes.length - at >= 8;) {
      const length = view.getUint32(at);
      const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
      if (length + 12 > bytes.length - at)
        damaged(`${/^[A-Za-z]{4}$/.test(type) ? type : 'a'} chunk of ${length} bytes, more than the file holds`);
      chunks.push({ type, at, data: bytes.subarray(at + 8, at + 8 + length) });
      if (type === 'IEND') break;
      at += length + 12;
    }
    // Critical chunks (a capital first letter) must be whole; ancillary ones are not read.
    for (const { type, at, data } of chunks) {
      if (type.charCodeAt(0) & 0x20) continue;
      if (crc32(bytes.subarray(at + 4, at + 8 + data.length)) !== view.getUint32(at + 8 + data.length))
        damaged(`${type}: CRC error`);
    }
    if (chunks.length === 0 || chunks[0].type !== 'IHDR' || chunks[0].data.length !== 13) damaged('Missing IHDR before IDAT');
    const ihdr = new DataView(chunks[0].data.buffer, chunks[0].data.byteOffset, 13);
    const header = {
      width: ihdr.getUint32(0), height: ihdr.getUint32(4), bitDepth: ihdr.getUint8(8), colourType: ihdr.getUint8(9),
    };
    const interlace = ihdr.getUint8(12);
    if (ihdr.getUint8(10) !== 0 || ihdr.getUint8(11) !== 0 || interlace > 1) damaged('Invalid IHDR data');
    judgeHeader(header);
    const first = chunks.findIndex((chunk) => chunk.type === 'IDAT');
    const plte = chunks.slice(0, first < 0 ? chunks.length : first).find((chunk) => chunk.type === 'PLTE');
    if (!plte) damaged('IDAT: Missing PLTE before IDAT');
    if (plte.data.length % 3 !== 0 || plte.data.length === 0 || plte.data.length > 768) damaged('PLTE: invalid');
    // A tRNS, like any other ancillary chunk, is passed over: the indices carry no alpha.
    if (first < 0) damaged('Not enough image data');
    if (!chunks.some((chunk) => chunk.type === 'IEND')) damaged('the file ends early');
    let end = first;
    while (end < chunks.length && chunks[end].type === 'IDAT') ++end;
    const idat = new Uint8Array(chunks.slice(first, end).reduce((sum, chunk) => sum + chunk.data.length, 0));
    chunks.slice(first, end).reduce((at, chunk) => { idat.set(chunk.data, at); return at + chunk.data.length; }, 0);

    const { width, height } = header;
    const passes = passesOf(width, height, interlace === 1);
    const size = passes.reduce((sum, [, , , , w, h]) => sum + (w + 1) * h, 0);
    let data;
    try {
      data = await inflateExactly(idat, size);
    } catch (error) {
      damaged(error.message);
    }
    const pixels = new Uint8Array(width * height);
    let at = 0;
    for (const [x0, y0, dx, dy, w, h] of passes) {
      try {
        unfilter(data, at, w, h);
      } catch (error) {
        damaged(error.message);
      }
      for (let y = 0; y < h; ++y)
        for (let x = 0; x < w; ++x) pixels[(y0 + y * dy) * width + x0 + x * dx] = data[at + y * (w + 1) + 1 + x];
      at += (w + 1) * h;
    }
    return { width, height, pixels, palette: plte.data.slice() };
  }

  return { decodeAsset, supported: typeof DecompressionStream === 'function' };
})();
