/*
 * Maps a runtime combine mode onto the matching sr_combine1 instance and writes the merged pixel
 * back through first, reading second only.
 */
#include "render/combine.h"

void sr_combine(int32_t mode, uint32_t* first, const uint32_t* second) {
  // Each case fixes the mode as a template argument, so the formula branch inside sr_combine1 is
  // chosen at compile time, not once per channel.
  switch (mode) {
    case SR_COMBINE_MODULATE:
      *first = sr_combine1<SR_COMBINE_MODULATE>(*first, *second);
      break;
    case SR_COMBINE_MODULATE_ADD:
      *first = sr_combine1<SR_COMBINE_MODULATE_ADD>(*first, *second);
      break;
    case SR_COMBINE_AVERAGE:
      *first = sr_combine1<SR_COMBINE_AVERAGE>(*first, *second);
      break;
    case SR_COMBINE_COLOR_WEIGHTED:
      *first = sr_combine1<SR_COMBINE_COLOR_WEIGHTED>(*first, *second);
      break;
    case SR_COMBINE_REVERSE_SUBTRACT:
      *first = sr_combine1<SR_COMBINE_REVERSE_SUBTRACT>(*first, *second);
      break;
    case SR_COMBINE_ALPHA_BLEND:
      *first = sr_combine1<SR_COMBINE_ALPHA_BLEND>(*first, *second);
      break;
    case SR_COMBINE_ALPHA_ADD:
      *first = sr_combine1<SR_COMBINE_ALPHA_ADD>(*first, *second);
      break;
    default:  // SR_COMBINE_OFF and unknown modes keep first
      break;
  }
}
