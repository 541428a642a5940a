#include "app/present.h"

#include "canvas/canvas.h"
#include "display/display.h"

void canvas_present() { display_update(window_canvas.pixels); }
