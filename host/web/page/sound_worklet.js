'use strict';
// The intro's sound on the audio thread: the page posts the stereo frames the sound
// driver rendered for each refresh (interleaved Float32Array, 48,000 frames a second),
// and this plays them in order. As the window's queue does, it starts once a few
// refreshes' worth are queued, so that the picture's small unevenness does not starve
// it, and then plays up to 3% faster or slower, resampled linearly, steering the queue
// toward that depth: the sound neither runs dry nor falls behind the picture as the
// audio clock and the page's drift apart. Far ahead (a page that caught up at once),
// it drops its oldest frames.
const kTargetFrames = 2400;  // 50 ms
const kMostFrames = 9600;    // 200 ms
const kMostSteer = 0.03;

class RetraceSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.position = 0;  // in frames, into blocks[0], with a fraction
    this.queued = 0;    // whole frames queued, blocks[0]'s from its start
    this.playing = false;
    this.played = 0;    // frames played, for the page to see
    this.audible = 0;   // of them, not silent
    this.reported = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'clear') {
        this.blocks = [];
        this.position = 0;
        this.queued = 0;
        this.playing = false;
        return;
      }
      this.blocks.push(event.data);
      this.queued += event.data.length / 2;
      while (this.queued - this.position > kMostFrames && this.blocks.length > 1) this.drop();
      if (this.queued - this.position >= kTargetFrames) this.playing = true;
    };
  }

  // The first block, played or dropped; a position past its end carries into the next.
  drop() {
    const frames = this.blocks[0].length / 2;
    this.queued -= frames;
    this.blocks.shift();
    this.position = Math.max(0, this.position - frames);
  }

  // Frame `at` from blocks[0]'s start, channel `channel`, reaching into the next block.
  sample(at, channel) {
    const first = this.blocks[0];
    if (at * 2 < first.length) return first[at * 2 + channel];
    const next = this.blocks[1];
    const index = (at - first.length / 2) * 2 + channel;
    return next && index < next.length ? next[index] : first[first.length - 2 + channel];
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const depth = this.queued - this.position;
    const steer = Math.max(-kMostSteer, Math.min(kMostSteer, (depth - kTargetFrames) / kTargetFrames * kMostSteer));
    const step = 1 + steer;
    for (let i = 0; i < left.length; ++i) {
      if (this.playing && this.blocks.length > 0 && this.position >= this.blocks[0].length / 2) this.drop();
      if (!this.playing || this.blocks.length === 0) {
        left[i] = right[i] = 0;
        this.playing = false;
        continue;
      }
      const whole = Math.floor(this.position);
      const fraction = this.position - whole;
      left[i] = this.sample(whole, 0) * (1 - fraction) + this.sample(whole + 1, 0) * fraction;
      right[i] = this.sample(whole, 1) * (1 - fraction) + this.sample(whole + 1, 1) * fraction;
      this.position += step;
      this.played += 1;
      if (left[i] !== 0 || right[i] !== 0) this.audible += 1;
    }
    // About twice a second the page hears how much has played.
    if (this.played - this.reported >= 24000) {
      this.reported = this.played;
      this.port.postMessage({ played: this.played, audible: this.audible, depth });
    }
    return true;
  }
}

registerProcessor('retrace-sound', RetraceSound);
