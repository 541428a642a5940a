#pragma once

#include "platform/film_picture.h"

#include <gst/video/video.h>

// The film's pictures taken from GStreamer as the JPEG decoder hands them
// over, as planes, and made into pixels by our own conversion
// (platform/film_picture.h), as where the film is read without GStreamer.

// What the film's appsinks take: jpegdec's own output, so that no conversion
// of GStreamer's runs before ours.
inline constexpr const char* GST_FILM_PLANE_CAPS = "video/x-raw,format={ I420, GRAY8 }";

// The planes of a mapped frame in one of those formats.
inline FilmPlanes gst_film_planes(const GstVideoFrame& frame) {
  FilmPlanes planes;
  const auto plane = [&](int component) {
    return FilmPlane{static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, component)),
                     GST_VIDEO_FRAME_COMP_WIDTH(&frame, component), GST_VIDEO_FRAME_COMP_HEIGHT(&frame, component),
                     GST_VIDEO_FRAME_COMP_STRIDE(&frame, component)};
  };
  planes.y = plane(0);
  if (GST_VIDEO_FRAME_N_COMPONENTS(&frame) >= 3) {
    planes.cb = plane(1);
    planes.cr = plane(2);
  }
  planes.chroma_shift_x = GST_VIDEO_FORMAT_INFO_W_SUB(frame.info.finfo, 1);
  planes.chroma_shift_y = GST_VIDEO_FORMAT_INFO_H_SUB(frame.info.finfo, 1);
  return planes;
}
