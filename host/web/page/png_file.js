'use strict';
// PNG files of the picture as the headless host writes them: mode 13h 8-bit indexed with
// the DAC as its palette, the text screen 8-bit RGB; not interlaced, no other chunk. The
// browser's CompressionStream makes the zlib stream of the rows. The chunks' CRC-32s are
// the caller's module's (`page_crc32`, `editor_crc32`: checksum/crc32, as the trace's).
window.retracePng = (() => {
  function chunk(type, body, crc32) {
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
  // to the file's bytes; crc32(bytes) gives a CRC-32.
  async function encode({ width, height, channels, pixels, palette }, crc32) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([8, channels === 1 ? 3 : 2, 0, 0, 0], 8);
    const stride = width * channels;
    const rows = new Uint8Array((stride + 1) * height);  // each row: filter type 0, the row
    for (let y = 0; y < height; ++y) rows.set(pixels.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
    const parts = [new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header, crc32)];
    if (channels === 1) parts.push(chunk('PLTE', palette, crc32));
    parts.push(chunk('IDAT', await deflate(rows), crc32), chunk('IEND', new Uint8Array(0), crc32));
    return new Blob(parts, { type: 'image/png' });
  }

  return { encode, supported: typeof CompressionStream === 'function' };
})();
