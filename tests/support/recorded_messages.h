#pragma once

#include <string>
#include <vector>

struct RecordedMessage {
  std::string title;
  std::string text;
};

// Message boxes shown since the last clear, in order.
const std::vector<RecordedMessage>& recorded_messages();
void clear_recorded_messages();
void record_message(const char* title, const char* text);
