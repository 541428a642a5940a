/*
 * Sends window_canvas's pixels to the display in a single call per frame.
 */
#include "app/present.h"

#include "canvas/canvas.h"
#include "display/display.h"

void show_present() { display_update(window_canvas.pixels); }
