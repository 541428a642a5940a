#pragma once

// What each way of reading the film says of a file it cannot play: GStreamer
// (film_messages_gstreamer.cpp) or our own AVI reader (film_messages_avi.cpp).
// A test links the one of the film library it tests.
struct FilmMessages {
  const char* missing;      // no such file
  const char* noise;        // "RIFF, but nothing a demuxer could read"
  const char* no_pictures;  // a film with a sound track alone
};

extern const FilmMessages FILM_MESSAGES;
