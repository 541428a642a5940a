#include "platform/message_box.h"
#include "tests/support/recorded_messages.h"

#include <gtest/gtest.h>

// Read by LeakSanitizer in the sanitizer build. fontconfig 2.14 loses a few
// blocks while parsing its configuration files on first use; they are not
// ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  platform_set_message_box_hook(record_message);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
