/*
 * Runs every test with message boxes handed to record_message, so tests can inspect them
 * afterwards.
 */
#include "platform/message_box.h"
#include "tests/support/recorded_messages.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  platform_set_message_box_hook(record_message);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
