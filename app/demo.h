#pragma once

struct VideoPlayer;

// Seconds of demo time: the sum of every frame's delta since the first tick,
// in single precision. The only clock the scenes look at.
extern float running_time;

// Running time from which the closing video takes over from the scenes.
inline constexpr float VIDEO_START_TIME = 100.0f;
// Running time up to which the finale starts the video again.
inline constexpr float VIDEO_END_TIME = 140.0f;

// One pass of the frame loop: tick the frame timer and add its delta to the
// running time; from VIDEO_START_TIME on, hand over to the video finale,
// which ends the process; below it, draw the scene frame and present it.
void demo_frame(VideoPlayer& video);

// The same with another finale in place of video_finale, for tests: when it
// returns, the pass has drawn and presented nothing.
using DemoFinale = void (*)(VideoPlayer& video);
void demo_frame(VideoPlayer& video, DemoFinale finale);
