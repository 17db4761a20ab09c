'use strict';
// The video of a run: the run played again in the video's module (retrace_record.js and
// .wasm, fetched with this file) as fast as it goes,
// each emulated refresh a frame (not the screen's pictures: every refresh, at its own
// emulated time), fitted at 4:3 into 640 x 480 as the page shows it, encoded by the
// browser's WebCodecs (VP8, and Opus for the sound) and put in a WebM file
// (webm_file.js). Loaded when the first video is asked for.
window.retraceVideo = (() => {
  const kWidth = 640;
  const kHeight = 480;
  const kSampleRate = 48000;
  const kChannels = 2;
  const kKeyFrameEvery = 140;  // refreshes: two seconds
  const kQueued = 8;           // frames the encoder may hold before the run waits for it

  const supported = () => typeof VideoEncoder === 'function' && typeof AudioEncoder === 'function' &&
    typeof VideoFrame === 'function' && typeof OffscreenCanvas === 'function';

  // side.runToRecord() gives the run: { bytes (null: the stored image), showcase,
  // sound, keys, lastRefresh (0: to the run's end) }; side.fit places a picture as the
  // page does; progress(refresh, lastRefresh) as it goes; cancelled() asks whether to
  // stop. Resolves to the file's Blob and figures, or rejects.
  async function record(side, { progress, cancelled }) {
    if (!supported())
      throw new Error('This browser has no WebCodecs (VideoEncoder and AudioEncoder): it cannot make the video. ' +
        '`retrace record` makes one from the command line.');
    const videoConfig = { codec: 'vp8', width: kWidth, height: kHeight, bitrate: 4000000, framerate: 70 };
    if (!(await VideoEncoder.isConfigSupported(videoConfig)).supported)
      throw new Error('This browser cannot encode VP8 video.');
    const audioConfig = { codec: 'opus', sampleRate: kSampleRate, numberOfChannels: kChannels, bitrate: 128000 };

    const chunks = [];
    let failure = null;
    let audioDescription = null;
    let colourSpace = null;
    const take = (track) => (chunk, metadata) => {
      const data = new Uint8Array(chunk.byteLength);
      chunk.copyTo(data);
      chunks.push({ track, timestamp: chunk.timestamp, key: chunk.type === 'key', data });
      if (track === 'audio' && metadata && metadata.decoderConfig && metadata.decoderConfig.description)
        audioDescription = metadata.decoderConfig.description;
      if (track === 'video' && metadata && metadata.decoderConfig && metadata.decoderConfig.colorSpace)
        colourSpace = metadata.decoderConfig.colorSpace;
    };
    const video = new VideoEncoder({ output: take('video'), error: (error) => { failure = failure || error; } });
    video.configure(videoConfig);
    let audio = null;
    let audioUs = null;  // the next sample's time

    const canvas = new OffscreenCanvas(kWidth, kHeight);
    const context = canvas.getContext('2d');
    const source = new OffscreenCanvas(1, 1);
    const prescaled = new OffscreenCanvas(1, 1);
    let lastEnd = 0;      // emulated seconds at the end of the last refresh taken
    let frames = 0;
    let recording = true;
    let finish = null;
    const finished = new Promise((resolve) => { finish = resolve; });
    const stop = () => {
      recording = false;
      finish();
    };
    const never = new Promise(() => {});
    const info = side.runToRecord();

    const page = {
      async frame(rgba, width, height, refresh, seconds) {
        if (!recording) return never;
        if (failure || cancelled() || (info.lastRefresh && refresh > info.lastRefresh)) {
          stop();
          return never;
        }
        if (source.width !== width || source.height !== height) {
          source.width = width;
          source.height = height;
        }
        source.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
        const fit = side.fit(width, height, kWidth, kHeight);
        prescaled.width = width * fit.across;
        prescaled.height = height * fit.down;
        const sharp = prescaled.getContext('2d');
        sharp.imageSmoothingEnabled = false;
        sharp.drawImage(source, 0, 0, prescaled.width, prescaled.height);
        context.fillStyle = '#000';
        context.fillRect(0, 0, kWidth, kHeight);
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = 'high';
        context.drawImage(prescaled, fit.x, fit.y, fit.width, fit.height);
        const timestamp = Math.round(lastEnd * 1e6);
        const frame = new VideoFrame(canvas, { timestamp, duration: Math.round(seconds * 1e6) - timestamp });
        video.encode(frame, { keyFrame: frames % kKeyFrameEvery === 0 });
        frame.close();
        frames += 1;
        lastEnd = seconds;
        progress(refresh, info.lastRefresh);
        while (video.encodeQueueSize > kQueued) await new Promise((resolve) => setTimeout(resolve, 0));
        return undefined;
      },
      audio(samples) {
        if (!recording || failure) return;
        if (!audio) {
          audio = new AudioEncoder({ output: take('audio'), error: (error) => { failure = failure || error; } });
          audio.configure(audioConfig);
          audioUs = lastEnd * 1e6;
        }
        const count = samples.length / kChannels;
        const data = new AudioData({ format: 'f32', sampleRate: kSampleRate, numberOfChannels: kChannels,
          numberOfFrames: count, timestamp: Math.round(audioUs), data: samples });
        audio.encode(data);
        data.close();
        audioUs += count / kSampleRate * 1e6;
      },
      ended: stop,
      say() {},
      // Not called in a recording; there for the module's other entry points.
      draw() {}, nextFrame: () => never, traceLine() {}, paused() {}, runState() {}, keySent() {}, modeSet() {},
    };
    const started = performance.now();
    const module = await window.createRetraceRecorder({ page, print: console.log, printErr: console.warn });
    let at = 0;
    if (info.bytes) {
      at = module._malloc(info.bytes.length);
      module.HEAPU8.set(info.bytes, at);
    }
    module.ccall('record_run', 'number', ['number', 'number', 'number', 'number', 'string'],
      [at, info.bytes ? info.bytes.length : 0, info.showcase ? 1 : 0, info.sound ? 1 : 0, info.keys],
      { async: true });
    await finished;
    if (cancelled()) {
      video.close();
      if (audio) audio.close();
      throw new Error('The video was cancelled.');
    }
    await video.flush();
    if (audio) await audio.flush();
    video.close();
    if (audio) audio.close();
    if (failure) throw new Error(`The browser's encoder failed: ${failure.message}`);
    // Sound past the last refresh taken is not part of the run shown.
    const endUs = Math.round(lastEnd * 1e6);
    const kept = chunks.filter((chunk) => chunk.track === 'video' || chunk.timestamp < endUs);
    const blob = window.retraceWebm.encode({
      video: { width: kWidth, height: kHeight, colourSpace },
      audio: audio ? { sampleRate: kSampleRate, channels: kChannels, description: audioDescription } : null,
      chunks: kept,
      durationUs: endUs,
    });
    const seconds = (performance.now() - started) / 1000;
    return { blob, frames, seconds: lastEnd, sound: !!audio, speed: lastEnd / seconds };
  }

  return { record, supported };
})();
