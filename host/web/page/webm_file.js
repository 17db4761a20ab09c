'use strict';
// A WebM file of one VP8 video track and, when there is sound, one Opus audio track,
// from the chunks the browser's encoders made: the EBML header, a Segment of a known
// size holding Info (millisecond timestamps, the duration), Tracks and Clusters of
// SimpleBlocks in time order, a Cluster at each key frame and at least every 30 s, so
// that a block's time relative to its Cluster fits its 16 bits. The whole file is made
// at the end, in memory: a few minutes of the intro are a few megabytes.
window.retraceWebm = (() => {
  // An element: its ID's bytes, then its size as an 8-byte number, then its body.
  function element(id, body) {
    const parts = Array.isArray(body) ? body : [body];
    const size = parts.reduce((sum, part) => sum + part.length, 0);
    const head = new Uint8Array(id.length + 8);
    head.set(id);
    const view = new DataView(head.buffer);
    view.setUint8(id.length, 0x01);  // an 8-byte size
    view.setUint32(id.length + 1, Math.floor(size / 2 ** 32) & 0xFFFFFF);
    view.setUint32(id.length + 4, size >>> 0);
    const whole = new Uint8Array(head.length + size);
    whole.set(head);
    let at = head.length;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }
  const uint = (id, value) => {
    const bytes = [];
    let rest = BigInt(value);
    do {
      bytes.unshift(Number(rest & 0xFFn));
      rest >>= 8n;
    } while (rest > 0n);
    return element(id, new Uint8Array(bytes));
  };
  const float = (id, value) => {
    const body = new Uint8Array(8);
    new DataView(body.buffer).setFloat64(0, value);
    return element(id, body);
  };
  const string = (id, value) => element(id, new TextEncoder().encode(value));

  const ID = {
    EBML: [0x1A, 0x45, 0xDF, 0xA3], EBMLVersion: [0x42, 0x86], EBMLReadVersion: [0x42, 0xF7],
    EBMLMaxIDLength: [0x42, 0xF2], EBMLMaxSizeLength: [0x42, 0xF3], DocType: [0x42, 0x82],
    DocTypeVersion: [0x42, 0x87], DocTypeReadVersion: [0x42, 0x85],
    Segment: [0x18, 0x53, 0x80, 0x67], Info: [0x15, 0x49, 0xA9, 0x66], TimecodeScale: [0x2A, 0xD7, 0xB1],
    MuxingApp: [0x4D, 0x80], WritingApp: [0x57, 0x41], Duration: [0x44, 0x89],
    Tracks: [0x16, 0x54, 0xAE, 0x6B], TrackEntry: [0xAE], TrackNumber: [0xD7], TrackUID: [0x73, 0xC5],
    TrackType: [0x83], CodecID: [0x86], CodecPrivate: [0x63, 0xA2], CodecDelay: [0x56, 0xAA],
    SeekPreRoll: [0x56, 0xBB], Video: [0xE0], PixelWidth: [0xB0], PixelHeight: [0xBA],
    Colour: [0x55, 0xB0], MatrixCoefficients: [0x55, 0xB1], Range: [0x55, 0xB9],
    TransferCharacteristics: [0x55, 0xBA], Primaries: [0x55, 0xBB],
    Audio: [0xE1], SamplingFrequency: [0xB5], Channels: [0x9F],
    Cluster: [0x1F, 0x43, 0xB6, 0x75], Timecode: [0xE7], SimpleBlock: [0xA3],
  };
  const kVideoTrack = 1;
  const kAudioTrack = 2;
  const kClusterMs = 30000;

  // The Opus header a decoder needs (RFC 7845, 5.1), where the encoder gave none.
  function opusHead(channels, sampleRate, preSkip) {
    const head = new Uint8Array(19);
    head.set(new TextEncoder().encode('OpusHead'));
    const view = new DataView(head.buffer);
    view.setUint8(8, 1);
    view.setUint8(9, channels);
    view.setUint16(10, preSkip, true);
    view.setUint32(12, sampleRate, true);
    return head;
  }

  // The colours as the encoder made them (its VideoColorSpaceInit), in the numbers of
  // ISO/IEC 23091-4 that the Colour element holds: a player that guesses reads the
  // encoder's full-range levels as video levels and darkens the picture.
  const kMatrix = { rgb: 0, bt709: 1, bt470bg: 5, smpte170m: 6 };
  const kTransfer = { bt709: 1, smpte170m: 6, 'iec61966-2-1': 13, linear: 8 };
  const kPrimaries = { bt709: 1, bt470bg: 5, smpte170m: 6 };
  function colour(space) {
    if (!space) return [];
    const fields = [];
    if (space.matrix in kMatrix) fields.push(uint(ID.MatrixCoefficients, kMatrix[space.matrix]));
    if (typeof space.fullRange === 'boolean') fields.push(uint(ID.Range, space.fullRange ? 2 : 1));
    if (space.transfer in kTransfer) fields.push(uint(ID.TransferCharacteristics, kTransfer[space.transfer]));
    if (space.primaries in kPrimaries) fields.push(uint(ID.Primaries, kPrimaries[space.primaries]));
    return fields.length ? [element(ID.Colour, fields)] : [];
  }

  // video: { width, height, colourSpace }; audio: { sampleRate, channels, description } or null;
  // chunks: [{ track: 'video' | 'audio', timestamp (µs), key, data }]; durationUs.
  function encode({ video, audio, chunks, durationUs }) {
    const tracks = [element(ID.TrackEntry, [
      uint(ID.TrackNumber, kVideoTrack), uint(ID.TrackUID, kVideoTrack), uint(ID.TrackType, 1),
      string(ID.CodecID, 'V_VP8'),
      element(ID.Video, [uint(ID.PixelWidth, video.width), uint(ID.PixelHeight, video.height),
        ...colour(video.colourSpace)]),
    ])];
    if (audio) {
      const preSkip = 312;
      const head = audio.description ? new Uint8Array(audio.description) : opusHead(audio.channels, audio.sampleRate, preSkip);
      const skip = new DataView(head.buffer, head.byteOffset).getUint16(10, true);
      tracks.push(element(ID.TrackEntry, [
        uint(ID.TrackNumber, kAudioTrack), uint(ID.TrackUID, kAudioTrack), uint(ID.TrackType, 2),
        string(ID.CodecID, 'A_OPUS'), element(ID.CodecPrivate, head),
        uint(ID.CodecDelay, Math.round(skip / 48000 * 1e9)), uint(ID.SeekPreRoll, 80000000),
        element(ID.Audio, [float(ID.SamplingFrequency, audio.sampleRate), uint(ID.Channels, audio.channels)]),
      ]));
    }
    const ordered = chunks.map((chunk, i) => ({ ...chunk, i }))
      .sort((a, b) => a.timestamp - b.timestamp ||
        (a.track === b.track ? a.i - b.i : a.track === 'video' ? -1 : 1));
    const clusters = [];
    let cluster = null;
    for (const chunk of ordered) {
      const ms = Math.round(chunk.timestamp / 1000);
      if (!cluster || (chunk.track === 'video' && chunk.key) || ms - cluster.ms >= kClusterMs) {
        cluster = { ms, blocks: [] };
        clusters.push(cluster);
      }
      const block = new Uint8Array(4 + chunk.data.length);
      block[0] = 0x80 | (chunk.track === 'video' ? kVideoTrack : kAudioTrack);
      new DataView(block.buffer).setInt16(1, ms - cluster.ms);
      block[3] = chunk.key ? 0x80 : 0;
      block.set(chunk.data, 4);
      cluster.blocks.push(element(ID.SimpleBlock, block));
    }
    const header = element(ID.EBML, [
      uint(ID.EBMLVersion, 1), uint(ID.EBMLReadVersion, 1), uint(ID.EBMLMaxIDLength, 4),
      uint(ID.EBMLMaxSizeLength, 8), string(ID.DocType, 'webm'), uint(ID.DocTypeVersion, 2),
      uint(ID.DocTypeReadVersion, 2),
    ]);
    const segment = element(ID.Segment, [
      element(ID.Info, [uint(ID.TimecodeScale, 1000000), string(ID.MuxingApp, 'retrace'),
        string(ID.WritingApp, 'retrace'), float(ID.Duration, durationUs / 1000)]),
      element(ID.Tracks, tracks),
      ...clusters.map((c) => element(ID.Cluster, [uint(ID.Timecode, c.ms), ...c.blocks])),
    ]);
    return new Blob([header, segment], { type: 'video/webm' });
  }

  return { encode };
})();
