'use strict';
// A zip archive of a few small files, stored without compression: the assets folder to
// take away, which `retrace image build --assets` and `retrace --assets` read once
// unpacked. The files are a few kilobytes of text and two PNG files, already
// compressed, so storing them costs little, and a stored archive needs no compressor.
// Every entry has the same fixed time (1 January 1980), so the same files always make
// the same archive.
window.retraceZip = (() => {
  const kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  const kVersion = 20;                       // 2.0: what a stored entry needs
  const kUtf8Names = 0x0800;

  // [{ name, bytes }] to the archive's bytes, crc32(bytes) giving a CRC-32.
  function encode(files, crc32) {
    const parts = [];
    const central = [];
    let offset = 0;
    for (const { name, bytes } of files) {
      const nameBytes = new TextEncoder().encode(name);
      const crc = crc32(bytes);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034B50, true);
      local.setUint16(4, kVersion, true);
      local.setUint16(6, kUtf8Names, true);
      local.setUint16(8, 0, true);  // stored
      local.setUint16(10, 0, true);
      local.setUint16(12, kDosDate, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, bytes.length, true);
      local.setUint32(22, bytes.length, true);
      local.setUint16(26, nameBytes.length, true);
      parts.push(new Uint8Array(local.buffer), nameBytes, bytes);
      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014B50, true);
      entry.setUint16(4, kVersion, true);
      entry.setUint16(6, kVersion, true);
      entry.setUint16(8, kUtf8Names, true);
      entry.setUint16(14, kDosDate, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, bytes.length, true);
      entry.setUint32(24, bytes.length, true);
      entry.setUint16(28, nameBytes.length, true);
      entry.setUint32(42, offset, true);
      central.push(new Uint8Array(entry.buffer), nameBytes);
      offset += 30 + nameBytes.length + bytes.length;
    }
    const centralSize = central.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054B50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, new Uint8Array(end.buffer)], { type: 'application/zip' });
  }

  return { encode };
})();
