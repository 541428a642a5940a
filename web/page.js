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

// Frames a second on the still and timedemo clock: 0 is the module's default, the desktop's.
const DEFAULT_FPS = 0;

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

// The page's sound output, made once on the first click and handed to each
// show's module as Module.tukSound (used by platform/sound_page.cpp): an
// audio worklet in which libopenmpt renders the tune (web/audio-worklet.js).
// Null when the browser cannot make it: the show then runs silent.
async function soundOutput(context, wasm) {
  try {
    await context.audioWorklet.addModule("audio-worklet.js");
    const node = new AudioWorkletNode(context, "tuk-sound",
      {numberOfInputs: 0, outputChannelCount: [2], processorOptions: {wasm: await wasm}});
    const probes = [];
    const ready = new Promise((resolve, reject) => {
      node.port.onmessage = (event) => {
        if (event.data.ready) {
          resolve();
        } else if (event.data.failed) {
          reject(new Error(event.data.failed));
        } else if (event.data.probe) {
          probes.shift()(event.data.probe);
        }
      };
    });
    await ready;
    node.connect(context.destination);
    return {
      // Plays at the context's rate, which the page asks to be the desktop's
      // (44,100 Hz); the tune renders at whatever rate this returns.
      open: () => context.sampleRate,
      play: (file, rate) => node.port.postMessage({play: file, rate}, [file.buffer]),
      pause: (paused) => node.port.postMessage({paused}),
      close: () => node.port.postMessage({stop: true}),
      // What the worklet has played (tests): the rate, the tune's frames
      // played, those of them played as silence for want of sound, and the
      // last few thousand frames, interleaved stereo.
      probe: () => new Promise((resolve) => {
        probes.push(resolve);
        node.port.postMessage({probe: true});
      }),
    };
  } catch (error) {
    console.error("tuk: the page's sound output cannot be made: " + error.message);
    return null;
  }
}

const $ = (id) => document.getElementById(id);

function numberParameter(params, name, fallback, low, high) {
  const value = params.has(name) ? Number(params.get(name)) : fallback;
  return Number.isFinite(value) && value >= low && value <= high ? value : fallback;
}

// --- the show ---------------------------------------------------------------

let audio = null;       // one AudioContext for the page's life, made on the first click
let sound = null;       // its sound output, made with it (null: none)
let soundWasm = null;   // the worklet's renderer, fetched while the start card is up
let show = null;        // the running show: its module and state
let loading = null;     // the next show's module, loaded while a card is up

function fetchSoundWasm() {
  soundWasm ??= fetch("tuk-sound.wasm").then((response) => {
    if (!response.ok) {
      throw new Error(`tuk-sound.wasm: ${response.status} ${response.statusText}`);
    }
    return response.arrayBuffer();
  });
  return soundWasm;
}

function prepareShow() {
  loading = (async () => {
    const module = await createModule({tukCanvas: $("screen")});
    await loadData(module);
    // Set once: a new source would reload the element.
    const film = module.UTF8ToString(module._page_film_file());
    if ($("film").getAttribute("src") !== film) {
      $("film").src = film;
    }
    return module;
  })();
}

async function startShow(startAt) {
  if (!audio) {
    audio = new AudioContext({sampleRate: 44100});
    sound = await soundOutput(audio, fetchSoundWasm());
  }
  await audio.resume();
  if (!loading) {
    prepareShow();
  }
  const module = await loading;
  module.tukSound = sound;
  show = {module, state: "scenes", frameRequest: 0};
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
    setTimeout(() => {
      prepareShow();
      fetchSoundWasm();
    }, 0);
  });
}

// --- the still view ---------------------------------------------------------

async function stillView(params) {
  const seconds = numberParameter(params, "still", 0, 0, 1e6);
  const scale = numberParameter(params, "scale", 2, 1, 8) | 0;
  const fps = numberParameter(params, "fps", DEFAULT_FPS, 1, 240) | 0;
  document.body.className = "still";
  const screen = $("screen");
  const module = await createModule({tukCanvas: screen});
  screen.style.width = module._page_frame_width() * scale + "px";
  screen.style.height = module._page_frame_height() * scale + "px";
  screen.hidden = false;
  await loadData(module);
  // The film's length places its playbacks on the clock; only a moment past
  // the scenes needs it.
  const film = $("film");
  let filmSeconds = 0;
  if (module._page_still_in_finale(seconds, fps)) {
    film.src = module.UTF8ToString(module._page_film_file());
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
    soundProbe: () => (sound ? sound.probe() : null),
  };
}
