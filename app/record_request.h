#pragma once

#include "platform/encoder.h"
#include "platform/pending_file.h"

#include <cstdint>
#include <optional>
#include <string>

// What a recording (--record) or a still (--still) asks for, checked before
// any work, and the file each writes: beside the one asked for under a
// hidden name, renamed only when complete.

inline constexpr int RECORD_DEFAULT_SCALE = 2;

// Exit statuses besides 0: a request refused before any work (the command
// line's status), a recording or still that failed on the way. An
// interrupted one ends with 128 + the signal's number, as shells report it.
inline constexpr int RECORD_REFUSED_STATUS = 2;
inline constexpr int RECORD_FAILED_STATUS = 1;

// Whether the path ends in `extension` (".png"), in any case.
bool record_has_extension(const std::string& path, const std::string& extension);

// The container and codecs a file name asks for by its extension (.mp4 or
// .webm, in any case); nothing for any other.
std::optional<EncoderFormat> record_format_for(const std::string& path);

// Says why on standard error, as one line "tuk: <message>".
void record_refuse(const std::string& message);

// The pending output for `path`; when it cannot be made, says so (naming
// `what` is written) and gives one whose temporary_path() is empty.
PendingFile record_create_output(const std::string& path, const std::string& what);

// Whether Ctrl+C or SIGTERM has asked the recording to stop.
bool record_interrupted();
