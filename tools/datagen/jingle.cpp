/*
 * Renders the film's jingle as interleaved 16-bit stereo at the given sample rate. The three
 * scores are parsed from note strings, each note synthesised as a struck tone and added into Mix's
 * two double-precision channels at its start time and pan. Randomly varied sleigh-bell shakes and
 * a gliding kick drum are then added on a fixed eighth-note grid. Only after every add does
 * interleaved() scale the whole mix to its peak, fade the end and convert it to integers, so all
 * sounds must be added before that call.
 */
#include "tools/datagen/jingle.h"

#include "tools/datagen/noise.h"
#include "tools/datagen/notation.h"
#include "tools/datagen/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace {

// Scores give positions and lengths in beats; multiplying by BEAT turns them into seconds.
constexpr double BEAT = 1.0 / JINGLE_BEATS_PER_SECOND;
constexpr double BAR = 4;  // beats
constexpr int BARS = 10;

// The tunes, lengths in beats.
constexpr std::string_view MELODY =
    "F#5:1 A5:1 D6:1.5 C#6:0.5 | B5:1 D6:1 G6:2 | E6:1 C#6:1 A5:1.5 B5:0.5 | A5:2 D6:0.5 C#6:0.5 B5:0.5 A5:0.5 |"
    "D6:1 F#6:1 B6:1.5 A6:0.5 | G6:1 F#6:1 E6:1 D6:1 | C#6:1 E6:1 G6:1 E6:1 | F#6:2 D6:2 |"
    "B5:1 D6:1 C#6:1 E6:1 | D6:4";
constexpr std::string_view HARMONY =
    "D5:2 F#5:2 | D5:2 B4:2 | C#5:2 E5:2 | F#5:2 ~:2 |"
    "F#5:2 D5:2 | B4:2 D5:2 | A4:2 C#5:2 | D5:2 A4:2 |"
    "G4:1 B4:1 A4:1 C#5:1 | F#4:4";
// Oom-pah: the root on the beat, the fifth or octave between.
constexpr std::string_view BASS =
    "D3:1 A3:1 D3:1 A3:1 | G2:1 D3:1 G2:1 D3:1 | A2:1 E3:1 A2:1 E3:1 | D3:1 A3:1 D3:1 F#3:1 |"
    "B2:1 F#3:1 B2:1 F#3:1 | G2:1 D3:1 G2:1 D3:1 | A2:1 E3:1 A2:1 C#3:1 | D3:1 A3:1 D3:1 A3:1 |"
    "G2:1 G2:1 A2:1 A2:1 | D2:4";

class Mix {
 public:
  // Both channels span the whole jingle, and anything added past their end is dropped.
  explicit Mix(int rate) : rate_(rate), left_(static_cast<std::size_t>(JINGLE_SECONDS * rate)), right_(left_.size()) {}

  // Adds the sound at the time with the pan (-1 left .. 1 right) and level.
  void add(double seconds, const std::vector<double>& sound, double pan, double level) {
    // Constant-power pan: pan -0.25 gives an angle of about 0.589 rad, so about 0.83 of the level
    // goes left and 0.56 right; pan 0 gives 0.71 to each.
    const double angle = (pan + 1) * std::numbers::pi / 4;
    const double to_left = level * std::cos(angle);
    const double to_right = level * std::sin(angle);
    // The start is rounded to the nearest sample.
    const auto start = static_cast<std::size_t>(std::lround(seconds * rate_));
    for (std::size_t i = 0; i < sound.size() && start + i < left_.size(); ++i) {
      left_[start + i] += sound[i] * to_left;
      right_[start + i] += sound[i] * to_right;
    }
  }

  std::vector<int16_t> interleaved() const {
    double peak = 0;
    for (std::size_t i = 0; i < left_.size(); ++i) {
      peak = std::max({peak, std::abs(left_[i]), std::abs(right_[i])});
    }
    // The loudest sample on either channel lands at 70% of full scale; a peak of 2.0 gives a scale
    // of about 11468.
    const double scale = 0.7 * 32767 / peak;
    std::vector<int16_t> out;
    out.reserve(2 * left_.size());
    // The last half second fades out so the film can start again without a click.
    const std::size_t fade = static_cast<std::size_t>(rate_) / 2;
    for (std::size_t i = 0; i < left_.size(); ++i) {
      const std::size_t left_over = left_.size() - i;
      // left_over runs down to 1, so the gain falls linearly to scale/fade at the last sample; at
      // 22050 Hz the fade covers 11025 samples.
      const double gain = scale * (left_over < fade ? static_cast<double>(left_over) / fade : 1.0);
      out.push_back(static_cast<int16_t>(std::lround(left_[i] * gain)));
      out.push_back(static_cast<int16_t>(std::lround(right_[i] * gain)));
    }
    return out;
  }

  double rate() const { return rate_; }

 private:
  int rate_;
  std::vector<double> left_;
  std::vector<double> right_;
};

void play_score(Mix& mix, std::string_view score, std::span<const Partial> partials, double ring, double pan,
                double level) {
  // Rests and any other non-note events add nothing.
  for (const ScoreEvent& event : notation_parse(score, BAR, BARS)) {
    if (event.kind != ScoreEvent::Kind::note) {
      continue;
    }
    // Short notes still last at least ring seconds: a half-beat melody note with ring 2.0 sounds
    // for two seconds.
    const double seconds = std::max(event.length * BEAT, ring);
    std::vector<double> note = synth_struck(mix.rate(), synth_midi_to_hz(event.pitch), seconds, partials);
    // Damped at the end rather than cut, which would click.
    const std::size_t release = std::min(note.size(), static_cast<std::size_t>(0.06 * mix.rate()));
    for (std::size_t i = 0; i < release; ++i) {
      note[note.size() - 1 - i] *= static_cast<double>(i) / release;
    }
    mix.add(event.start * BEAT, note, pan, level);
  }
}

// One shake of sleigh bells: a handful of tiny bells, each a cluster of high
// inharmonic partials, struck a few milliseconds apart.
std::vector<double> sleigh_bells(double rate, NoiseSource& random) {
  std::vector<double> sound(static_cast<std::size_t>(0.25 * rate));
  for (int bell = 0; bell < 5; ++bell) {
    const double onset = 0.03 * random.next_unit();
    const double base = 2600 + 1800 * random.next_unit();
    for (double ratio : {1.0, 1.47, 2.09}) {
      const double hz = base * ratio;
      // Partials above 0.45 of the rate are skipped to stay below the Nyquist limit; at 22050 Hz
      // the highest, 4400 × 2.09 = 9196 Hz, still passes.
      if (hz > 0.45 * rate) {
        continue;
      }
      for (std::size_t i = static_cast<std::size_t>(onset * rate); i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / rate - onset;
        sound[i] += std::sin(2 * std::numbers::pi * hz * t) * std::exp(-t / (0.05 / ratio)) / ratio;
      }
    }
  }
  return sound;
}

std::vector<double> soft_kick(double rate) {
  std::vector<double> sound(static_cast<std::size_t>(0.25 * rate));
  double phase = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The pitch glides from 140 Hz down towards 50 Hz, and accumulating the phase keeps that sweep
    // continuous; the 2 ms ramp softens the attack.
    phase += (50.0 + 90.0 * std::exp(-t / 0.025)) / rate;
    sound[i] = std::sin(2 * std::numbers::pi * phase) * std::exp(-t / 0.09) * std::min(1.0, t / 0.002);
  }
  return sound;
}

}  // namespace

std::vector<int16_t> jingle_render(int rate) {
  Mix mix(rate);
  play_score(mix, MELODY, synth_bell_partials(), 2.0, -0.25, 1.0);
  play_score(mix, HARMONY, synth_pluck_partials(), 0.8, 0.35, 0.45);
  play_score(mix, BASS, synth_pluck_partials(), 0.5, 0.0, 0.8);
  NoiseSource random(0x6a696e67u);
  const std::vector<double> kick = soft_kick(rate);
  // Bells and kicks stop one bar before the end.
  const double last_beat = (JINGLE_SECONDS - BAR * BEAT) / BEAT;  // the last bar rings out alone
  for (int eighth = 0; eighth < 2 * last_beat; ++eighth) {
    // Eighth 2 of every four falls on an odd beat, which gets the louder bells; the kick comes on
    // even beats.
    const bool backbeat = eighth % 4 == 2;
    mix.add(eighth * BEAT / 2, sleigh_bells(rate, random), 0.5, backbeat ? 0.22 : 0.12);
    if (eighth % 4 == 0) {
      mix.add(eighth * BEAT / 2, kick, 0.0, 0.7);
    }
  }
  return mix.interleaved();
}
