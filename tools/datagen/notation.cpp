/*
 * Parses the score notation. The score is split at '|' into bars, and each trimmed bar at blanks
 * into "name:length" tokens, which are laid end to end on one running time. Note names become MIDI
 * numbers through letter_semitone. Every error goes through fail, which throws
 * std::invalid_argument quoting the offending text.
 */
#include "tools/datagen/notation.h"

#include <cmath>
#include <string>

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view where) {
  throw std::invalid_argument("score: " + std::string(what) + " in \"" + std::string(where) + "\"");
}

}  // namespace

std::vector<std::string_view> notation_split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    // find returns npos when no separator is left, and substr(0, npos) then takes the rest. So
    // "a||b" gives "a", "", "b", and empty text gives one empty part.
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(at + 1);
  }
}

std::string_view notation_trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

namespace {

// The semitone of the letter and accidental, -1 for Cb up to 12 for B#.
int letter_semitone(std::string_view& text) {
  // Each letter's index is its semitone. The blanks stand for the black keys, which is why a
  // leading blank must be rejected before the lookup: find(' ') would match index 1.
  constexpr std::string_view LETTERS = "C D EF G A B";
  const std::size_t letter = text.empty() || text.front() == ' ' ? std::string_view::npos : LETTERS.find(text.front());
  if (letter == std::string_view::npos) {
    fail("bad note name", text);
  }
  int semitone = static_cast<int>(letter);
  text.remove_prefix(1);
  if (!text.empty() && (text.front() == '#' || text.front() == 'b')) {
    semitone += text.front() == '#' ? 1 : -1;
    text.remove_prefix(1);
  }
  return semitone;
}

}  // namespace

// Adding 12 before the modulo wraps Cb (−1) to 11 and B# (12) to 0.
int notation_pitch_class(std::string_view& text) { return (letter_semitone(text) + 12) % 12; }

int notation_pitch(std::string_view name) {
  std::string_view rest = name;
  const int semitone = letter_semitone(rest);
  // The octave must be exactly one digit, so the octaves run from 0 to 9.
  if (rest.size() != 1 || rest.front() < '0' || rest.front() > '9') {
    fail("bad octave", name);
  }
  // "C4" gives 12·5 + 0 = 60, and "Bb5" gives 12·6 + 10 = 82.
  return 12 * (rest.front() - '0' + 1) + semitone;
}

std::vector<ScoreEvent> notation_parse(std::string_view score, double bar_length, int bars) {
  std::vector<ScoreEvent> events;
  double time = 0;
  const std::vector<std::string_view> bar_texts = notation_split(score, '|');
  // A trailing '|' counts as one more, empty bar.
  if (static_cast<int>(bar_texts.size()) != bars) {
    fail("wrong number of bars", score);
  }
  for (std::string_view bar : bar_texts) {
    const double bar_start = time;
    for (std::string_view token : notation_split(notation_trim(bar), ' ')) {
      if (token.empty()) {
        continue;
      }
      const std::size_t colon = token.find(':');
      if (colon == std::string_view::npos) {
        fail("missing length", token);
      }
      const std::string_view name = token.substr(0, colon);
      std::size_t used = 0;
      const std::string length_text(token.substr(colon + 1));
      // used counts the characters stod consumed, so "A5:6x" fails the check below. Text that does
      // not start with a number makes std::stod itself throw std::invalid_argument, without the
      // score message.
      const double length = length_text.empty() ? 0 : std::stod(length_text, &used);
      if (used != length_text.size() || length <= 0) {
        fail("bad length", token);
      }
      if (name == ".") {
        events.push_back({ScoreEvent::Kind::silence, time, length, 0});
      } else if (name != "~") {
        events.push_back({ScoreEvent::Kind::note, time, length, notation_pitch(name)});
      }
      time += length;
    }
    // time accumulates across all bars, so each bar is measured from its own start. The 1e-9
    // allows for rounding in summed decimal lengths.
    if (std::abs(time - bar_start - bar_length) > 1e-9) {
      fail("bar of the wrong length", bar);
    }
  }
  return events;
}
