// The display on a web page: the frame goes to a <canvas> of the display
// size, which the page enlarges without smoothing (web/index.html). The page
// hands its canvas to the module as Module.tukCanvas; the browser delivers
// the page's events between frames, so there is nothing to pump, and the
// page's own keys (Escape, F) are the page's business.

#include "display/convert.h"
#include "display/display.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

namespace {

int32_t display_width = 0;
int32_t display_height = 0;
std::vector<uint8_t> converted;  // the last frame as the canvas takes it: R, G, B, 255
const char* open_error = "";

// clang-format off
EM_JS(int, page_canvas_open, (int width, int height), {
  const canvas = Module.tukCanvas;
  if (!canvas) {
    return 0;
  }
  canvas.width = width;
  canvas.height = height;
  Module.tukContext = canvas.getContext("2d", {alpha: false});
  return Module.tukContext ? 1 : 0;
});

EM_JS(void, page_canvas_put, (const uint8_t* rgba, int width, int height), {
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.tukContext.putImageData(new ImageData(bytes, width, height), 0, 0);
});
// clang-format on

}  // namespace

int display_open(const char*, int32_t width, int32_t height, const DisplaySettings&) {
  if (page_canvas_open(width, height) == 0) {
    open_error = "the page has no canvas";
    return 0;
  }
  display_width = width;
  display_height = height;
  converted.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return 1;
}

const char* display_open_error() { return open_error; }

int display_update(const uint32_t* pixels) {
  if (display_convert(pixels) == 0) {
    return 0;
  }
  display_show_converted();
  return 1;
}

int display_convert(const uint32_t* pixels) {
  if (converted.empty()) {
    return 0;
  }
  convert_frame(convert_rgba32, 4, reinterpret_cast<const uint8_t*>(pixels), display_width * 4, converted.data(),
                display_width * 4, display_width, display_height);
  return 1;
}

void display_show_converted() { display_paint(); }

void display_paint() {
  if (!converted.empty()) {
    page_canvas_put(converted.data(), display_width, display_height);
  }
}

void display_close() {
  converted.clear();
  converted.shrink_to_fit();
}

void display_pump_events() {}
