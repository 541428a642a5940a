/*
 * Checks that pitch names read as numbers with C4 at 60 and A4 at 69, with sharps and flats moving
 * one step, and that scores parse into timed notes and silences or throw std::invalid_argument.
 */
#include "tools/datagen/notation.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Notation, ReadsPitchNames) {
  const struct {
    const char* name;
    int pitch;
  } cases[] = {{"C4", 60}, {"A4", 69}, {"Bb5", 82}, {"C#6", 85}, {"Cb4", 59}, {"E2", 40}};
  for (const auto& c : cases) {
    EXPECT_EQ(notation_pitch(c.name), c.pitch) << c.name;
  }
  for (const char* bad : {"H4", "C", "C44", "c4", "", "A#"}) {
    EXPECT_THROW(notation_pitch(bad), std::invalid_argument) << bad;
  }
}

TEST(Notation, ListsNotesAndSilencesWithTheirTimes) {
  // Two bars of 16 units each: A5 lasts from 0 to 6, ~ fills 6 to 8 without an event of its own,
  // the silence starts at 8, and the second bar's notes start at 16 and 17.5.
  const auto events = notation_parse("A5:6 ~:2 .:8 | C#6:1.5 D6:14.5", 16, 2);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, ScoreEvent::Kind::note);
  EXPECT_EQ(events[0].pitch, 81);
  EXPECT_DOUBLE_EQ(events[0].length, 6);
  EXPECT_EQ(events[1].kind, ScoreEvent::Kind::silence);
  EXPECT_DOUBLE_EQ(events[1].start, 8);
  EXPECT_DOUBLE_EQ(events[2].start, 16);
  EXPECT_DOUBLE_EQ(events[3].start, 17.5);
  EXPECT_EQ(events[3].pitch, 86);
}

TEST(Notation, RefusesScoresThatDoNotAddUp) {
  for (const char* bad : {"A5:6 B5:6", "A5:16 | B5:16 | C6:16", "A5:x", "A5:0 B5:16", "A5 B5:16", "A5:8 Q5:8"}) {
    EXPECT_THROW(notation_parse(bad, 16, 2), std::invalid_argument) << bad;
  }
}

}  // namespace
