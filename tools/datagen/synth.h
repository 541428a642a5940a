#pragma once

// The instruments of the demo's tune, synthesised into 8-bit module samples.

#include "tools/datagen/tracker_module.h"

#include <span>
#include <vector>

// One partial of a struck sound: frequency ratio to the fundamental, level,
// and the time in seconds in which it decays to 1/e.
struct Partial {
  double ratio;
  double level;
  double decay;
};

// A struck tone at the sample rate: decaying sine partials after a 2 ms
// attack, leaving out partials that would alias.
std::vector<double> synth_struck(double rate, double hz, double seconds, std::span<const Partial> partials);

// The partials of the bell and of the plucked string, shared with the film's jingle.
std::span<const Partial> synth_bell_partials();
std::span<const Partial> synth_pluck_partials();
double synth_midi_to_hz(int pitch);

// A sample and the pitch it sounds when played at C-2, as a MIDI note number
// (60 = middle C). Drums sound their own sound at the note they are made for.
struct Instrument {
  ModSample sample;
  int c2_pitch = 60;
};

// Each is made for playback at C-2 unless it says otherwise.
Instrument synth_bell();       // glassy struck bell, one shot
Instrument synth_pluck();      // soft plucked string, one shot
Instrument synth_bass();       // round plucked bass with a looped sustain
Instrument synth_pad_major();  // slow-beating major triad, looped
Instrument synth_pad_minor();  // the same as a minor triad
Instrument synth_kick();
Instrument synth_snare();       // made for playback at C-3
Instrument synth_closed_hat();  // made for playback at C-3
Instrument synth_open_hat();    // made for playback at C-3
