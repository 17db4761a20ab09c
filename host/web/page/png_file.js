'use strict';
// PNG files of the picture as the headless host writes them: mode 13h 8-bit indexed with
// the DAC as its palette, the text screen 8-bit RGB; not interlaced, no other chunk. The
// browser's CompressionStream makes the zlib stream of the rows.
window.retracePng = (() => {
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  function crc32(bytes) {
    let crc = 0xFFFFFFFF;
    for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  function chunk(type, body) {
    const bytes = new Uint8Array(12 + body.length);
    const view = new DataView(bytes.buffer);
    view.setUint32(0, body.length);
    for (let i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
    bytes.set(body, 8);
    view.setUint32(8 + body.length, crc32(bytes.subarray(4, 8 + body.length)));
    return bytes;
  }

  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // { width, height, channels (1: indexed, 3: RGB), pixels, palette (768 bytes, indexed) }
  // to the file's bytes.
  async function encode({ width, height, channels, pixels, palette }) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([8, channels === 1 ? 3 : 2, 0, 0, 0], 8);
    const stride = width * channels;
    const rows = new Uint8Array((stride + 1) * height);  // each row: filter type 0, the row
    for (let y = 0; y < height; ++y) rows.set(pixels.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
    const parts = [new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header)];
    if (channels === 1) parts.push(chunk('PLTE', palette));
    parts.push(chunk('IDAT', await deflate(rows)), chunk('IEND', new Uint8Array(0)));
    return new Blob(parts, { type: 'image/png' });
  }

  return { encode, crc32, supported: typeof CompressionStream === 'function' };
})();
