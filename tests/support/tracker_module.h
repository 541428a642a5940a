#pragma once

#include <cstdint>
#include <vector>

// A minimal four-channel "M.K." module: one looping square-wave sample struck
// on channel 0 at row 0 of its only pattern, so it sounds for as long as it plays.
std::vector<uint8_t> make_tracker_module();
