#pragma once

// Seconds of demo time: the sum of every frame's delta since the first tick,
// in single precision. The only clock the scenes look at.
extern float running_time;

// Running time from which the closing video takes over from the scenes.
inline constexpr float VIDEO_START_TIME = 100.0f;
// Running time up to which the finale starts the video again.
inline constexpr float VIDEO_END_TIME = 140.0f;
