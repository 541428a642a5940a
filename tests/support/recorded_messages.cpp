/*
 * Keeps every recorded message box in one process-wide list: record_message appends a title and
 * text, recorded_messages reads the list in order, and clear_recorded_messages empties it.
 */
#include "tests/support/recorded_messages.h"

namespace {
std::vector<RecordedMessage>& messages() {
  // A function-local static, so the list exists on first use whatever order static objects are
  // built in.
  static std::vector<RecordedMessage> recorded;
  return recorded;
}
}  // namespace

const std::vector<RecordedMessage>& recorded_messages() { return messages(); }

void clear_recorded_messages() { messages().clear(); }

void record_message(const char* title, const char* text) { messages().push_back({title, text}); }
