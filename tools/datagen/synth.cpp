#include "tools/datagen/synth.h"

#include "tools/datagen/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

constexpr double TAU = 2 * std::numbers::pi;
constexpr double C3_RATE = MOD_PAULA_CLOCK / 214.0;
// Partials above this share of the sample rate would fold back as aliases.
constexpr double BAND_LIMIT = 0.45;

int sample_count(double seconds, double rate) { return static_cast<int>(std::lround(seconds * rate)); }

// Scales the signal so its peak reaches the 8-bit limit and rounds it.
std::vector<int8_t> to_pcm8(std::span<const double> signal) {
  double peak = 0;
  for (double value : signal) {
    peak = std::max(peak, std::abs(value));
  }
  if (peak == 0) {
    throw std::logic_error("synth: silent sample");
  }
  std::vector<int8_t> pcm(signal.size() + signal.size() % 2, 0);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    pcm[i] = static_cast<int8_t>(std::lround(signal[i] / peak * 127.0));
  }
  return pcm;
}

// A one-shot sample: ProTracker repeats the first word after the end, so it is kept silent.
ModSample one_shot(const char* name, std::vector<double> signal, int volume) {
  const int fade = std::min<int>(64, static_cast<int>(signal.size()) / 4);
  for (int i = 0; i < fade; ++i) {
    signal[signal.size() - 1 - static_cast<std::size_t>(i)] *= static_cast<double>(i) / fade;
  }
  ModSample sample{name, to_pcm8(signal), volume, 0, 0};
  sample.data[0] = 0;
  sample.data[1] = 0;
  return sample;
}

double attack(double t, double seconds) { return t >= seconds ? 1.0 : t / seconds; }

}  // namespace

double synth_midi_to_hz(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }

std::vector<double> synth_struck(double rate, double hz, double seconds, std::span<const Partial> partials) {
  std::vector<double> signal(static_cast<std::size_t>(sample_count(seconds, rate)));
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double value = 0;
    for (const Partial& p : partials) {
      if (hz * p.ratio < BAND_LIMIT * rate) {
        value += p.level * std::exp(-t / p.decay) * std::sin(TAU * hz * p.ratio * t);
      }
    }
    signal[i] = value * attack(t, 0.002);
  }
  return signal;
}

namespace {

// A looped chord: every voice makes a whole number of cycles in loop_length
// samples, so the loop joins without a seam. Cycle counts of 240 per loop on
// the root allow both just triads (4:5:6 and 10:12:15) exactly.
ModSample chord_pad(const char* name, std::span<const int> cycles, int loop_length, int attack_length) {
  // Two detuned copies beside each voice give a slow, uneven shimmer.
  constexpr std::array<std::pair<int, double>, 3> SPREAD = {{{0, 1.0}, {-1, 0.55}, {2, 0.4}}};
  const int total = attack_length + loop_length;
  std::vector<double> signal(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) {
    double value = 0;
    for (std::size_t voice = 0; voice < cycles.size(); ++voice) {
      // The first voice, the root an octave down, is softer: warmth, not weight.
      const double voice_level = voice == 0 ? 0.55 : 1.0;
      for (const auto& [offset, spread_level] : SPREAD) {
        const double level = voice_level * spread_level;
        const double voice_cycles = cycles[voice] + offset;
        for (int harmonic = 1; harmonic <= 6; ++harmonic) {
          const double per_sample = voice_cycles * harmonic / loop_length;
          if (per_sample >= BAND_LIMIT) {
            break;
          }
          const double phase = std::fmod(per_sample * i + 0.13 * voice + 0.29 * offset, 1.0);
          value += level * std::pow(harmonic, -1.7) * std::sin(TAU * phase);
        }
      }
    }
    const double fade = i < attack_length ? 0.5 - 0.5 * std::cos(std::numbers::pi * i / attack_length) : 1.0;
    signal[static_cast<std::size_t>(i)] = value * fade;
  }
  return {name, to_pcm8(signal), 40, attack_length, loop_length};
}

}  // namespace

std::span<const Partial> synth_bell_partials() {
  // Glassy: a strong fundamental, an octave, and two inharmonic glints that die early.
  static constexpr std::array<Partial, 5> PARTIALS = {
      {{1.0, 1.0, 1.1}, {2.0, 0.42, 0.55}, {3.0, 0.10, 0.30}, {4.07, 0.22, 0.22}, {5.43, 0.10, 0.12}}};
  return PARTIALS;
}

std::span<const Partial> synth_pluck_partials() {
  // Brighter harmonics fade first, as on a plucked string.
  static const std::array<Partial, 16> PARTIALS = [] {
    std::array<Partial, 16> partials{};
    for (int k = 1; k <= 16; ++k) {
      partials[static_cast<std::size_t>(k - 1)] = {static_cast<double>(k), std::pow(k, -1.25) * (k % 2 ? 1.0 : 0.7),
                                                   0.7 / (1.0 + 0.45 * std::pow(k - 1, 1.3))};
    }
    return partials;
  }();
  return PARTIALS;
}

Instrument synth_bell() {
  constexpr int PITCH = 72;  // C5 at C-2
  return {one_shot("bell", synth_struck(MOD_C2_RATE, synth_midi_to_hz(PITCH), 2.4, synth_bell_partials()), 48), PITCH};
}

Instrument synth_pluck() {
  constexpr int PITCH = 60;  // C4 at C-2
  return {one_shot("pluck", synth_struck(MOD_C2_RATE, synth_midi_to_hz(PITCH), 1.3, synth_pluck_partials()), 34),
          PITCH};
}

Instrument synth_bass() {
  // Three cycles in 380 samples is C2, half a cent sharp: a seamless sustain loop.
  constexpr int LOOP_CYCLES = 3;
  constexpr int LOOP_LENGTH = 380;
  const int loop_start = 2 * (sample_count(0.5, MOD_C2_RATE) / 2);
  const double rate = MOD_C2_RATE;
  const double hz = LOOP_CYCLES * rate / LOOP_LENGTH;
  const auto cutoff_at = [](double t) { return 260.0 + 1400.0 * std::exp(-t / 0.07); };
  const auto level_at = [](double t) { return 0.72 + 0.28 * std::exp(-t / 0.12); };
  const double sustain_t = loop_start / rate;
  std::vector<double> signal(static_cast<std::size_t>(loop_start + LOOP_LENGTH));
  for (std::size_t i = 0; i < signal.size(); ++i) {
    // The tone freezes at the loop start so that the looped part is periodic.
    const double t = std::min(static_cast<double>(i) / rate, sustain_t);
    const double cutoff = cutoff_at(t);
    double value = 0;
    for (int k = 1; k * hz < BAND_LIMIT * rate; ++k) {
      const double ratio = k * hz / cutoff;
      const double phase = std::fmod(static_cast<double>(i) * LOOP_CYCLES * k / LOOP_LENGTH, 1.0);
      value += std::sin(TAU * phase) / k / std::sqrt(1.0 + ratio * ratio * ratio * ratio);
    }
    signal[i] = value * level_at(t) * attack(static_cast<double>(i) / rate, 0.004);
  }
  ModSample sample{"bass", to_pcm8(signal), 46, loop_start, LOOP_LENGTH};
  return {sample, 36};  // C2 at C-2
}

Instrument synth_pad_major() {
  constexpr std::array<int, 4> CYCLES = {120, 240, 300, 360};  // root below, root, third, fifth
  return {chord_pad("pad major", CYCLES, 7602, 1200), 60};
}

Instrument synth_pad_minor() {
  constexpr std::array<int, 4> CYCLES = {120, 240, 288, 360};
  return {chord_pad("pad minor", CYCLES, 7602, 1200), 60};
}

Instrument synth_kick() {
  const double rate = MOD_C2_RATE;
  NoiseSource noise(0x6b69636bu);
  std::vector<double> signal(static_cast<std::size_t>(sample_count(0.36, rate)));
  double phase = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The pitch drops fast from a knock to a low thump.
    phase += (46.0 + 120.0 * std::exp(-t / 0.03)) / rate;
    const double body = std::sin(TAU * phase) * std::exp(-t / 0.14);
    const double click = 0.35 * noise.next() * std::exp(-t / 0.004);
    signal[i] = std::tanh(1.6 * (body + click)) * attack(t, 0.001);
  }
  return {one_shot("kick", std::move(signal), 64), 60};
}

Instrument synth_snare() {
  const double rate = C3_RATE;
  NoiseSource noise(0x736e6172u);
  std::vector<double> signal(static_cast<std::size_t>(sample_count(0.3, rate)));
  double previous = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double white = noise.next();
    const double bright = white - 0.6 * previous;  // tilts the noise toward the top
    previous = white;
    const double tone = 0.55 * std::sin(TAU * 185.0 * t) * std::exp(-t / 0.045) +
                        0.25 * std::sin(TAU * 330.0 * t) * std::exp(-t / 0.03);
    signal[i] = (tone + 0.75 * bright * std::exp(-t / 0.085)) * attack(t, 0.001);
  }
  return {one_shot("snare", std::move(signal), 40), 60};
}

namespace {

// Differenced noise, twice: most of its energy sits in the top octave.
std::vector<double> hat(uint32_t seed, double seconds, double decay) {
  const double rate = C3_RATE;
  NoiseSource noise(seed);
  std::vector<double> signal(static_cast<std::size_t>(sample_count(seconds, rate)));
  double first = 0;
  double second = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double white = noise.next();
    const double once = white - first;
    first = white;
    const double twice = once - second;
    second = once;
    signal[i] = twice * std::exp(-t / decay) * attack(t, 0.0005);
  }
  return signal;
}

}  // namespace

Instrument synth_closed_hat() { return {one_shot("closed hat", hat(0x68617431u, 0.09, 0.02), 26), 60}; }

Instrument synth_open_hat() { return {one_shot("open hat", hat(0x68617432u, 0.45, 0.13), 22), 60}; }
