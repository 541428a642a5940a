/*
 * Checks a recording or still request before any work is done. It matches file extensions in any
 * case, picks the encoder format, prints refusals, creates the pending output and polls for an
 * interrupt signal.
 */
#include "app/record_request.h"

#include "platform/interrupt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

bool record_has_extension(const std::string& path, const std::string& extension) {
  // Compares backward from both ends, so ".MP4" matches ".mp4". A path shorter than the extension
  // never matches.
  return path.size() >= extension.size() &&
         std::equal(extension.rbegin(), extension.rend(), path.rbegin(), [](char wanted, char given) {
           return std::tolower(static_cast<unsigned char>(given)) == std::tolower(static_cast<unsigned char>(wanted));
         });
}

std::optional<EncoderFormat> record_format_for(const std::string& path) {
  if (record_has_extension(path, ".mp4")) {
    return EncoderFormat::mp4;
  }
  if (record_has_extension(path, ".webm")) {
    return EncoderFormat::webm;
  }
  return std::nullopt;
}

void record_refuse(const std::string& message) { std::fprintf(stderr, "tuk: %s\n", message.c_str()); }

PendingFile record_create_output(const std::string& path, const std::string& what) {
  std::string error;
  PendingFile file = PendingFile::create(path, error);
  // Callers test this same empty temporary path and stop with the refused status.
  if (file.temporary_path().empty()) {
    record_refuse("cannot write " + what + " to " + path + ": " + error);
  }
  return file;
}

bool record_interrupted() { return platform_interrupt_signal() != 0; }
