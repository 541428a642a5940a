#pragma once

#include <filesystem>

// "dance.avi": a snowman dancing on a frozen pond in falling snow, drawn frame
// by frame by the demo's software renderer, with the jingle as its sound.
// Frames are drawn on the screen's 512 x 384 and reduced to this size (from
// the part the renderer reaches), which smooths the renderer's edges and keeps
// the file small.
inline constexpr int FILM_WIDTH = 384;
inline constexpr int FILM_HEIGHT = 288;
inline constexpr int FILM_FRAMES_PER_SECOND = 25;
inline constexpr int FILM_FRAMES = 500;  // twenty seconds
inline constexpr int FILM_AUDIO_RATE = 22050;

// Needs the screen and the renderer set up (canvas_screen_init, sr_init):
// the film is drawn into screen_canvas.
void film_write(const std::filesystem::path& path);
