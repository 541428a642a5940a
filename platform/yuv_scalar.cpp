#include "platform/yuv_forms.h"

// The scalar forms, one sample at a time.
void yuv_luma_row_scalar(const YuvWeights& w, const uint32_t* pixels, uint8_t* luma, int count) {
  yuv_luma_pixels(w, pixels, luma, 0, count);
}

void yuv_chroma_row_scalar(const YuvMatrix& m, const uint32_t* top, const uint32_t* bottom, uint8_t* cb, uint8_t* cr,
                           int count) {
  yuv_chroma_pixels(m, top, bottom, cb, cr, 0, count);
}
