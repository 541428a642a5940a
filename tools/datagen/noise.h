#pragma once

#include <cstdint>

// A small xorshift generator: the same sequence on every machine and every run.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : state_(seed == 0 ? 1u : seed) {}

  uint32_t next_bits() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [-1, 1).
  double next() { return static_cast<double>(next_bits()) / 2147483648.0 - 1.0; }
  // Uniform in [0, 1).
  double next_unit() { return static_cast<double>(next_bits()) / 4294967296.0; }

 private:
  uint32_t state_;
};
