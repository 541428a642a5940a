#pragma once

// Hands the whole framebuffer (window_canvas) to the display; a frame it
// refuses is dropped.
void show_present();
