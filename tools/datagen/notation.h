#pragma once

// The little score notation of the tune and the jingle: notes as "A5:6"
// (pitch and length), "~:4" (let the last note ring), ".:4" (silence), with
// "|" between bars. Lengths are in the caller's unit (rows, beats).

#include <stdexcept>
#include <string_view>
#include <vector>

struct ScoreEvent {
  enum class Kind { note, silence };
  Kind kind = Kind::note;
  double start = 0;
  double length = 0;
  int pitch = 0;  // MIDI note number, 60 = middle C; only for notes
};

// "Bb5" -> 82, "C#4" -> 61. Throws std::invalid_argument on anything else.
int notation_pitch(std::string_view name);
// The semitone above C of a note letter with an optional '#' or 'b' (0 .. 11),
// taken from the front of the text, which is advanced past it.
int notation_pitch_class(std::string_view& text);

// The events of the score in order. The score must have the given number of
// bars, each lasting bar_length; throws std::invalid_argument when it does
// not, or when a token cannot be read.
std::vector<ScoreEvent> notation_parse(std::string_view score, double bar_length, int bars);

// Splits at every separator (empty parts kept).
std::vector<std::string_view> notation_split(std::string_view text, char separator);
// Without leading and trailing blanks.
std::string_view notation_trim(std::string_view text);
