// The page around the show: the cards, the film, the keys, the sound output
// and the views the address asks for. The show itself (its clock, the
// scenes, the finale's rule) is the module's, built from the same code as the
// desktop program (app/page.cpp); this script only hands it a canvas and a
// sound output and calls it once per display refresh.
//
//   index.html                      the show: start card, scenes, film, end card
//   index.html?still=S&scale=K      the frame `tuk --still S x.png --scale K` writes
//   index.html?timedemo[&fps=N]     the timedemo, in a worker; the report on the page
//   index.html?start=S              (tests) the show starts at running time S
//
// The same file is the timedemo's worker script.
"use strict";

// The module's frames a second on the still and timedemo clock, as the desktop's.
const DEFAULT_FPS = 60;
// Sample frames the audio worklet asks for at a time.
const SOUND_BLOCK = 2048;

function createModule(extra) {
  return createTuk(Object.assign({
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  }, extra));
}

// Reads the data set into the module's file system under /data, where the
// desktop program also looks. A file the server does not have is left out:
// the show then reports it as the desktop does, and goes on.
async function loadData(module) {
  module.FS.mkdir("/data");
  const names = module.UTF8ToString(module._page_data_files()).split("\n").filter(Boolean);
  await Promise.all(names.map(async (name) => {
    const base = name.replace(/^data\//, "");
    const response = await fetch("data/" + base).catch(() => null);
    if (response && response.ok) {
      module.FS.writeFile("/data/" + base, new Uint8Array(await response.arrayBuffer()));
    }
  }));
}

// The module's sound output (Module.tukSound, used by platform/sound_page.cpp):
// an audio worklet fed block by block from the module, then an analyser that
// lets the page measure what it plays.
function soundOutput(context) {
  let node = null;
  let analyser = null;
  const output = {
    module: null,
    // Plays at the context's rate, which the page asks to be the module's
    // (44,100 Hz); the module renders at whatever rate this returns.
    open() {
      if (!output.module) {
        return 0;
      }
      node = new AudioWorkletNode(context, "tuk-sound",
        {numberOfInputs: 0, outputChannelCount: [2], processorOptions: {block: SOUND_BLOCK}});
      node.port.onmessage = (event) => {
        const frames = event.data;
        const first = output.module._sound_page_render(frames) / 4;
        const samples = output.module.HEAPF32.slice(first, first + 2 * frames);
        node.port.postMessage(samples, [samples.buffer]);
      };
      analyser = new AnalyserNode(context, {fftSize: 2048});
      node.connect(analyser).connect(context.destination);
      return context.sampleRate;
    },
    close() {
      if (node) {
        node.port.onmessage = null;
        node.disconnect();
        analyser.disconnect();
        node = analyser = null;
      }
    },
    // The root mean square of the last 2048 samples played, 0 to 1.
    level() {
      if (!analyser) {
        return 0;
      }
      const samples = new Float32Array(analyser.fftSize);
      analyser.getFloatTimeDomainData(samples);
      return Math.sqrt(samples.reduce((sum, s) => sum + s * s, 0) / samples.length);
    },
  };
  return output;
}

const $ = (id) => document.getElementById(id);

function numberParameter(params, name, fallback, low, high) {
  const value = params.has(name) ? Number(params.get(name)) : fallback;
  return Number.isFinite(value) && value >= low && value <= high ? value : fallback;
}

// --- the show ---------------------------------------------------------------

let audio = null;       // one AudioContext for the page's life, made on the first click
let show = null;        // the running show: its module, sound output and state
let loading = null;     // the next show's module, loaded while a card is up

function prepareShow() {
  loading = (async () => {
    const module = await createModule({tukCanvas: $("screen")});
    await loadData(module);
    return module;
  })();
}

async function startShow(startAt) {
  if (!audio) {
    audio = new AudioContext({sampleRate: 44100});
    await audio.audioWorklet.addModule("audio-worklet.js");
  }
  await audio.resume();
  if (!loading) {
    prepareShow();
  }
  const module = await loading;
  const sound = soundOutput(audio);
  sound.module = module;
  module.tukSound = sound;
  show = {module, sound, state: "scenes", frameRequest: 0};
  $("start").hidden = $("end").hidden = true;
  $("screen").hidden = false;
  document.body.classList.add("playing");
  module._page_start(startAt);
  const frame = () => {
    if (show.state !== "scenes") {
      return;
    }
    if (module._page_frame()) {
      show.frameRequest = requestAnimationFrame(frame);
    } else {
      playFinale();
    }
  };
  show.frameRequest = requestAnimationFrame(frame);
  prepareShow();
}

// The film, replayed from its start for as long as the finale's rule says;
// one that cannot be played ends each playback at the next display refresh,
// with the last scene frame still on the screen, as on the desktop.
function playFinale() {
  const film = $("film");
  const current = show;
  current.state = "film";
  const next = () => {
    if (show !== current || current.state !== "film") {
      return;
    }
    if (!current.module._page_finale_next()) {
      endShow();
      return;
    }
    if (film.error) {
      requestAnimationFrame(next);
      return;
    }
    film.currentTime = 0;
    film.hidden = false;
    $("screen").hidden = true;
    film.play().catch(() => requestAnimationFrame(next));
  };
  film.onended = next;
  film.onerror = () => {
    console.error("tuk: " + film.getAttribute("src") + ": the film cannot be played");
    film.hidden = true;
    $("screen").hidden = false;
  };
  next();
}

// Escape, or the film's last playback: the show stops, the end card comes up.
function endShow() {
  if (!show || show.state === "ended") {
    return;
  }
  show.state = "ended";
  cancelAnimationFrame(show.frameRequest);
  $("film").pause();
  $("film").hidden = $("screen").hidden = true;
  show.module._page_stop();
  document.body.classList.remove("playing");
  $("end").hidden = false;
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}

function showView(params) {
  const startAt = numberParameter(params, "start", 0, 0, 1e6);
  const film = $("film");
  film.src = "data/dance.webm";
  $("start").hidden = false;
  $("fullscreen").hidden = false;
  $("start").onclick = () => startShow(startAt);
  $("again").onclick = () => startShow(0);
  $("fullscreen").onclick = toggleFullScreen;
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      endShow();
    } else if (event.key === "f" || event.key === "F") {
      toggleFullScreen();
    }
  });
  // The card first (marked for the record once its title is decoded), then
  // the module and the data set behind it.
  $("title").decode().catch(() => {}).then(() => {
    performance.mark("start card");
    setTimeout(prepareShow, 0);
  });
}

// --- the still view ---------------------------------------------------------

async function stillView(params) {
  const seconds = numberParameter(params, "still", 0, 0, 1e6);
  const scale = numberParameter(params, "scale", 2, 1, 8) | 0;
  const fps = numberParameter(params, "fps", DEFAULT_FPS, 1, 240) | 0;
  document.body.className = "still";
  const screen = $("screen");
  screen.style.width = 512 * scale + "px";
  screen.style.height = 384 * scale + "px";
  screen.hidden = false;
  const module = await createModule({tukCanvas: screen});
  await loadData(module);
  // The film's length places its playbacks on the clock; only a moment past
  // the scenes needs it.
  const film = $("film");
  let filmSeconds = 0;
  if (seconds >= 100) {
    film.src = "data/dance.webm";
    filmSeconds = await new Promise((resolve) => {
      film.onloadedmetadata = () => resolve(film.duration);
      film.onerror = () => resolve(0);
    });
  }
  const filmTime = module._page_still(seconds, fps, filmSeconds);
  if (filmTime >= 0) {
    film.currentTime = filmTime;
    await new Promise((resolve) => { film.onseeked = resolve; });
    const context = screen.getContext("2d");
    context.imageSmoothingEnabled = true;
    context.drawImage(film, 0, 0, screen.width, screen.height);
  }
  requestAnimationFrame(() => requestAnimationFrame(() => { document.title = "ready"; }));
}

// --- the timedemo -------------------------------------------------------------

function timedemoView(params) {
  const fps = numberParameter(params, "fps", DEFAULT_FPS, 1, 240) | 0;
  const report = $("report");
  report.hidden = false;
  report.textContent = "tuk timedemo: running in a worker...";
  const worker = new Worker("page.js");
  worker.onmessage = (event) => {
    report.textContent = event.data;
    console.log(event.data);
    document.title = "ready";
  };
  worker.postMessage({fps});
}

async function timedemoWorker(fps) {
  const module = await createModule({});
  await loadData(module);
  postMessage(module.UTF8ToString(module._page_timedemo(fps)));
}

if (typeof document === "undefined") {
  importScripts("tuk.js");
  onmessage = (event) => timedemoWorker(event.data.fps);
} else {
  const params = new URLSearchParams(location.search);
  if (params.has("still")) {
    stillView(params);
  } else if (params.has("timedemo")) {
    timedemoView(params);
  } else {
    showView(params);
  }
  window.tukPage = {
    state: () => (show ? show.state : "card"),
    runningTime: () => (show ? show.module._page_running_time() : 0),
    soundLevel: () => (show ? show.sound.level() : 0),
  };
}
