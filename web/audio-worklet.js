// The show's sound on the audio thread: libopenmpt renders the tune here,
// in a WebAssembly instance of its own (tuk-sound.js, built from
// platform/sound_worklet.cpp), block by block as it plays, so the page's
// main thread, busy or not, never holds it up. The page sends the module's
// bytes (a worklet cannot fetch), then the show's commands: play a tune
// (its file and the rate to render at), pause or resume it, stop.
import createTukSound from "./tuk-sound.js";

// A worklet's scope has neither a performance clock nor crypto, which the
// C++ runtime reads for a monotonic clock and random bytes (libopenmpt
// seeds its generator with both when it loads a module). The context's own
// clock and Math.random stand in.
globalThis.performance ??= {now: () => currentTime * 1000};
globalThis.crypto ??= {
  getRandomValues(bytes) {
    for (let i = 0; i < bytes.length; ++i) {
      bytes[i] = Math.floor(Math.random() * 256);
    }
    return bytes;
  },
};

// The last frames played, which the page's tests read with the tune's
// position to compare with the tune rendered natively.
const KEPT_FRAMES = 4096;

class TukSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.sound = null;  // the renderer's instance, once made
    this.rate = 0;      // the rate the tune renders at; 0: no tune
    this.paused = false;
    this.played = 0;        // frames of the tune played since it started
    this.silentFrames = 0;  // of those, frames the renderer had no sound for, played as silence
    this.kept = new Float32Array(2 * KEPT_FRAMES);  // the last frames of the tune played, a ring, interleaved
    this.port.onmessage = (event) => this.command(event.data);
    // Nothing to fetch: the wasm's bytes are here, and the scope has no URL to resolve its name.
    createTukSound({wasmBinary: options.processorOptions.wasm, locateFile: (name) => name}).then((sound) => {
      this.sound = sound;
      this.port.postMessage({ready: true});
    }, (error) => this.port.postMessage({failed: String(error)}));
  }

  // The page sends commands only once the renderer is ready.
  command(message) {
    const sound = this.sound;
    if (message.play) {
      const file = message.play;
      sound.HEAPU8.set(file, sound._sound_worklet_song_file(file.length));
      this.rate = sound._sound_worklet_play() ? message.rate : 0;
      this.paused = false;
      this.played = this.silentFrames = 0;
      this.kept.fill(0);
    } else if ("paused" in message) {
      this.paused = message.paused;
    } else if (message.stop) {
      sound._sound_worklet_stop();
      this.rate = 0;
    } else if (message.probe) {
      this.port.postMessage({probe: {rate: this.rate, outputRate: sampleRate, played: this.played,
                                     silentFrames: this.silentFrames, samples: this.keptInOrder()}});
    }
  }

  // The kept frames, oldest first, the last one the tune's frame `played` - 1.
  keptInOrder() {
    const split = 2 * (this.played % KEPT_FRAMES);
    const samples = new Float32Array(this.kept.length);
    samples.set(this.kept.subarray(split));
    samples.set(this.kept.subarray(0, split), this.kept.length - split);
    return samples;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (this.rate === 0 || this.paused) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    const sound = this.sound;
    const rendered = sound._sound_worklet_render(this.rate, left.length);
    const block = sound.HEAPF32.subarray(sound._sound_worklet_block() / 4);
    for (let i = 0; i < left.length; ++i) {
      left[i] = i < rendered ? block[2 * i] : 0;
      right[i] = i < rendered ? block[2 * i + 1] : 0;
      const at = 2 * ((this.played + i) % KEPT_FRAMES);
      this.kept[at] = left[i];
      this.kept[at + 1] = right[i];
    }
    this.silentFrames += left.length - rendered;
    this.played += left.length;
    return true;
  }
}

registerProcessor("tuk-sound", TukSound);
