#pragma once

// The instruments of the demo's tune, synthesised into 8-bit module samples.

#include "tools/datagen/tracker_module.h"

// A sample and the pitch it sounds when played at C-2, as a MIDI note number
// (60 = middle C). Drums sound their own sound at the note they are made for.
struct Instrument {
  ModSample sample;
  int c2_pitch = 60;
};

// Each is made for playback at C-2 unless it says otherwise.
Instrument synth_bell();        // glassy struck bell, one shot
Instrument synth_pluck();       // soft plucked string, one shot
Instrument synth_bass();        // round plucked bass with a looped sustain
Instrument synth_pad_major();   // slow-beating major triad, looped
Instrument synth_pad_minor();   // the same as a minor triad
Instrument synth_kick();
Instrument synth_snare();       // made for playback at C-3
Instrument synth_closed_hat();  // made for playback at C-3
Instrument synth_open_hat();    // made for playback at C-3
