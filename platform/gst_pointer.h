#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>

// Ownership of GStreamer objects for the platform's GStreamer layers, and
// their one way to start the library.

// gst_init_check, with GStreamer's own fault trap off: while it scans the
// plugins it would otherwise take faults from the program's crash handler
// (and end the process with 255 after a message of its own).
inline gboolean gst_start(GError** error = nullptr) {
  gst_segtrap_set_enabled(FALSE);
  return gst_init_check(nullptr, nullptr, error);
}

struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
template <typename T>
using GstPointer = std::unique_ptr<T, GstObjectUnref>;

struct GstMessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using GstMessagePointer = std::unique_ptr<GstMessage, GstMessageUnref>;

struct GstSampleUnref {
  void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using GstSamplePointer = std::unique_ptr<GstSample, GstSampleUnref>;

// A new element whose floating reference is ours; null when the factory is
// not installed.
inline GstPointer<GstElement> make_gst_element(const char* factory, const char* name = nullptr) {
  GstElement* element = gst_element_factory_make(factory, name);
  return GstPointer<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

// An error message's text and, with `details` where there are some, the last
// line of its details (which names the file or the failing call).
inline std::string gst_describe_error(GstMessage* message, bool details_too = true) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error ? error->message : "unknown error";
  if (debug && details_too) {
    std::string details = debug;
    const std::size_t last_line = details.rfind('\n');
    if (last_line != std::string::npos) {
      details = details.substr(last_line + 1);
    }
    if (!details.empty() && details.find("gst") != 0) {
      text += " (" + details + ")";
    }
  }
  if (error) {
    g_error_free(error);
  }
  g_free(debug);
  return text;
}
