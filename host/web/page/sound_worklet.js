'use strict';
// The intro's sound on the audio thread: the page posts the stereo frames the sound
// driver rendered for each refresh (interleaved Float32Array, 48,000 frames a second);
// this plays them in order. It starts once a few refreshes' worth are queued, so that
// the picture's small unevenness does not starve it, and drops its oldest frames when
// the page gets far ahead, so that the sound stays in step with the picture.
const kStartFrames = 2400;   // 50 ms
const kMostFrames = 7200;    // 150 ms

class RetraceSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;   // samples of blocks[0] already played
    this.queued = 0;   // frames queued
    this.playing = false;
    this.played = 0;    // frames played from the queue, for the page to see
    this.audible = 0;   // of them, not silent
    this.reported = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'clear') {
        this.blocks = [];
        this.offset = 0;
        this.queued = 0;
        this.playing = false;
        return;
      }
      this.blocks.push(event.data);
      this.queued += event.data.length / 2;
      while (this.queued > kMostFrames && this.blocks.length > 1) {
        this.queued -= (this.blocks[0].length - this.offset) / 2;
        this.blocks.shift();
        this.offset = 0;
      }
      if (this.queued >= kStartFrames) this.playing = true;
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    for (let i = 0; i < left.length; ++i) {
      if (!this.playing || this.blocks.length === 0) {
        left[i] = right[i] = 0;
        this.playing = false;
        continue;
      }
      const block = this.blocks[0];
      left[i] = block[this.offset];
      right[i] = block[this.offset + 1];
      this.played += 1;
      if (left[i] !== 0 || right[i] !== 0) this.audible += 1;
      this.offset += 2;
      this.queued -= 1;
      if (this.offset >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    // About twice a second the page hears how much has played.
    if (this.played - this.reported >= 24000) {
      this.reported = this.played;
      this.port.postMessage({ played: this.played, audible: this.audible });
    }
    return true;
  }
}

registerProcessor('retrace-sound', RetraceSound);
