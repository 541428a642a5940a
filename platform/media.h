#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Plays one media file (video with its sound track): through GStreamer
// (media.cpp), or, in builds without it, a motion-JPEG AVI file through our
// own reader, libjpeg-turbo and SDL's audio (media_avi.cpp). Decoded pictures
// are made into pixels by platform/film_picture.h either way, so both show
// the same, and handed to the caller on its own thread while it waits, so
// they can go out through any presentation the caller has; the sound goes to
// the default audio output, or nowhere when the machine has none.

struct MediaPlayer;  // one prepared file

// Stops the playback and frees it.
void media_close(MediaPlayer* player);

struct MediaPlayerCloser {
  void operator()(MediaPlayer* player) const { media_close(player); }
};
using MediaPlayerHandle = std::unique_ptr<MediaPlayer, MediaPlayerCloser>;

// Where decoded pictures go: 32-bit BGRx rows `stride_bytes` apart. `pump`
// runs between pictures so the caller's window stays responsive; either may
// be null.
struct MediaVideoOutput {
  void (*present)(const uint8_t* bgrx, int width, int height, int stride_bytes);
  void (*pump)();
};

// Where the sound track goes: the default audio output (or nowhere when the
// machine has none), or nowhere without opening any device.
enum class MediaAudio { output, none };

// Builds the playback for a path (relative to the working directory or
// absolute) and prerolls it: the first picture is decoded, nothing plays. A
// file that is missing or cannot be played gives a player whose waits all end
// at once. The pictures keep their pace whatever happens to the sound.
MediaPlayerHandle media_open(const char* path, MediaAudio audio = MediaAudio::output);

void media_set_video_output(MediaPlayer* player, MediaVideoOutput output);

// Moves back to the start of the file; a running playback goes on from there.
void media_rewind(MediaPlayer* player);

// Starts (or continues) playing.
void media_run(MediaPlayer* player);

// Returns once playback has reached the end of the file or has failed,
// meanwhile showing each decoded picture and pumping between them.
void media_wait_for_completion(MediaPlayer* player);

// True once the player could not be built or prerolled, or its playback has
// failed: from then on every wait ends at once.
bool media_failed(const MediaPlayer* player);

// Why the player failed, as GStreamer says it ("Could not demultiplex
// stream."); empty while it has not.
std::string media_error(const MediaPlayer* player);
