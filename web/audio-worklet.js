// The show's sound on the audio thread. The module renders it on the page's
// main thread (sound_page_render, through page.js); this processor keeps
// two blocks in hand and asks for the next whenever one is used up, and
// plays silence rather than waiting when a block is late.
"use strict";

class TukSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.block = options.processorOptions.block;
    this.blocks = [];  // interleaved stereo
    this.offset = 0;   // next sample of blocks[0]
    this.pending = 0;  // blocks asked for and not yet here
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      --this.pending;
    };
    this.askForMore();
  }

  askForMore() {
    while (this.blocks.length + this.pending < 2) {
      ++this.pending;
      this.port.postMessage(this.block);
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    for (let i = 0; i < left.length; ++i) {
      const block = this.blocks[0];
      if (!block) {
        left[i] = right[i] = 0;
        continue;
      }
      left[i] = block[this.offset];
      right[i] = block[this.offset + 1];
      this.offset += 2;
      if (this.offset >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.askForMore();
    return true;
  }
}

registerProcessor("tuk-sound", TukSound);
