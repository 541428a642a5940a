/*
 * Composes the demo's tune as a Module. A Song synthesises the nine instruments. For each section,
 * a PatternWriter fills one 64-row, four-channel pattern from compact text: melodies in score
 * notation, four-bar chord progressions, and bass, arpeggio and drum strings with one character
 * per row. Every write goes through play, cut or effect, and these refuse to overwrite a used
 * cell, so two parts placed on the same channel and row throw instead of clobbering each other.
 * Pitches are MIDI numbers, turned into module notes through each instrument's C-2 pitch.
 * tune_kelvra runs the section functions, one per pattern, and then sets the play order.
 */
#include "tools/datagen/tune.h"

#include "tools/datagen/notation.h"
#include "tools/datagen/synth.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int ROWS_PER_BAR = 16;
// Four bars of sixteen rows fill one 64-row pattern.
constexpr int BARS = MOD_ROWS / ROWS_PER_BAR;
// This is written into the first pattern as a set-speed effect. Because it is at least 0x20, it
// sets beats per minute rather than ticks per row.
constexpr int TEMPO_BPM = 112;

// Channels: the Amiga pans 1 and 4 left, 2 and 3 right.
constexpr int LEAD = 0;
constexpr int BASS = 1;
constexpr int HARMONY = 2;
constexpr int DRUMS = 3;

// Sample numbers, in the order tune_kelvra stores the instruments.
enum SampleNumber : int { BELL = 1, PLUCK, BASS_SAMPLE, PAD_MAJOR, PAD_MINOR, KICK, SNARE, CLOSED_HAT, OPEN_HAT };

// Every parse or placement error ends here, with the offending text quoted so the bad score can be
// found.
[[noreturn]] void fail(std::string_view what, std::string_view where) {
  throw std::invalid_argument("tune: " + std::string(what) + " in \"" + std::string(where) + "\"");
}

// The module note at which the instrument sounds the MIDI pitch.
int note_for(const Instrument& instrument, int pitch, std::string_view where) {
  // C-2 is module note 12, so an instrument sounds its own c2_pitch at note 12. The bell has
  // c2_pitch 72, so A5 (MIDI 81) becomes note 21 and D6 (MIDI 86) becomes note 26. Results outside
  // 0 to 35 throw.
  const int note = 12 + pitch - instrument.c2_pitch;
  if (note < 0 || note >= MOD_NOTE_COUNT) {
    fail("pitch outside the three octaves", where);
  }
  return note;
}

// One bar's chord. The pad and the arpeggio read minor, while the bass uses only the root.
struct Chord {
  int root = 0;  // pitch class, 0 = C
  bool minor = false;
};

std::array<Chord, BARS> parse_progression(std::string_view text) {
  std::array<Chord, BARS> chords{};
  std::size_t bar = 0;
  // Chords are separated by spaces, and exactly four are accepted, one per bar.
  for (std::string_view name : notation_split(text, ' ')) {
    if (bar == BARS) {
      fail("more than four chords", text);
    }
    std::string_view rest = name;
    chords[bar].root = notation_pitch_class(rest);
    chords[bar].minor = rest == "m";
    // After the pitch class is read, what remains of the name must be empty or exactly m, and
    // anything else throws.
    if (!rest.empty() && rest != "m") {
      fail("bad chord", text);
    }
    ++bar;
  }
  if (bar != BARS) {
    fail("fewer than four chords", text);
  }
  return chords;
}

// The MIDI pitch of the chord's root inside [lowest, lowest + 11].
int root_from(const Chord& chord, int lowest) { return lowest + (chord.root - lowest % 12 + 12) % 12; }

// Builds every instrument once, in the order of SampleNumber, so sample number n is instruments_[n
// - 1] both here and in the module's sample list.
class Song {
 public:
  Song() {
    instruments_ = {synth_bell(), synth_pluck(), synth_bass(),       synth_pad_major(), synth_pad_minor(),
                    synth_kick(), synth_snare(), synth_closed_hat(), synth_open_hat()};
  }

  // sample must be one of the SampleNumber values, 1 to 9, because the index used is sample - 1.
  const Instrument& instrument(int sample) const { return instruments_[static_cast<std::size_t>(sample - 1)]; }

  std::vector<ModSample> samples() const {
    std::vector<ModSample> list;
    for (const Instrument& instrument : instruments_) {
      list.push_back(instrument.sample);
    }
    return list;
  }

 private:
  std::vector<Instrument> instruments_;
};

// Writes into a pattern held by reference, so the pattern must outlive the writer. Notes are
// placed by row (0 to 63) and channel (0 to 3).
class PatternWriter {
 public:
  PatternWriter(const Song& song, ModPattern& pattern) : song_(song), pattern_(pattern) {}

  // A melody in the score notation, lengths in rows, four bars of sixteen.
  void melody(int channel, int sample, std::string_view score, int volume = -1) {
    for (const ScoreEvent& event : notation_parse(score, ROWS_PER_BAR, BARS)) {
      const int row = static_cast<int>(event.start);
      // event.start can be fractional, and a start that does not land on a whole row throws
      // instead of being rounded.
      if (row != event.start) {
        fail("note between rows", score);
      }
      // A rest becomes a cut, a set-volume of 0, which silences whatever the channel was playing.
      if (event.kind == ScoreEvent::Kind::silence) {
        cut(row, channel);
      } else {
        play(row, channel, sample, event.pitch, volume, score);
      }
    }
  }

  // One character per row: 'R' root, '5' fifth, '8' octave, '-' silence, '.' hold.
  // One bar of rhythm serves all four when no '|' is given.
  void bass(std::string_view progression, std::string_view rhythm, int volume = -1) {
    const auto chords = parse_progression(progression);
    for_each_bar(rhythm, [&](int bar, int row, char step) {
      // root_from keeps the root between 34 and 45. For D (pitch class 2), 34 % 12 = 10 and (2 -
      // 10 + 12) % 12 = 4, so the root is 38, which is D2. With the octave step the highest note
      // is 57, which is module note 33 for the bass's c2_pitch of 36.
      const int root = root_from(chords[static_cast<std::size_t>(bar)], 34);  // Bb1 .. A2
      const int offsets[] = {0, 7, 12};
      // The step's position in "R58" picks the offset: R gives 0, 5 gives seven semitones and 8
      // gives twelve. A '.' writes nothing, so the last note keeps ringing.
      const std::size_t which = std::string_view("R58").find(step);
      if (which != std::string_view::npos) {
        play(row, BASS, BASS_SAMPLE, root + offsets[which], volume, rhythm);
      } else if (step == '-') {
        cut(row, BASS);
      } else if (step != '.') {
        fail("bad bass step", rhythm);
      }
    });
  }

  // A sustained triad on every bar, voiced between A3 and G#4.
  void pad(std::string_view progression, int volume = -1) {
    const auto chords = parse_progression(progression);
    for (int bar = 0; bar < BARS; ++bar) {
      const Chord& chord = chords[static_cast<std::size_t>(bar)];
      // Only the first row of each bar is written, and the pad's looped sample sustains for the
      // whole bar. A minor chord chooses the minor pad sample rather than changing the pitch.
      play(bar * ROWS_PER_BAR, HARMONY, chord.minor ? PAD_MINOR : PAD_MAJOR, root_from(chord, 57), volume, progression);
    }
  }

  // Broken chords on the pluck: '1' root, '3' third, '5' fifth, '8' octave,
  // 'T' third an octave up, '.' let ring.
  void arpeggio(int channel, std::string_view progression, std::string_view figure, int volume = -1) {
    const auto chords = parse_progression(progression);
    for_each_bar(figure, [&](int bar, int row, char step) {
      const Chord& chord = chords[static_cast<std::size_t>(bar)];
      // These are the offsets for 1, 3, 5, 8 and T. Over D minor, whose root from 57 is 62, they
      // give 62, 65, 69, 74 and 77.
      const int third = chord.minor ? 3 : 4;
      const std::string_view steps = "1358T";
      const int offsets[] = {0, third, 7, 12, 12 + third};
      const std::size_t which = steps.find(step);
      if (which != std::string_view::npos) {
        play(row, channel, PLUCK, root_from(chord, 57) + offsets[which], volume, figure);
      } else if (step != '.') {
        fail("bad arpeggio step", figure);
      }
    });
  }

  // 'K' kick, 'S' snare, 's' ghost snare, 'h' soft closed hat, 'H' accented
  // closed hat, 'O' open hat, 'r' snare roll stroke (louder toward the bar's end).
  void drums(std::string_view groove) {
    for_each_bar(groove, [&](int, int row, char hit) {
      // A roll stroke gets 2 more volume per row: 18 on row 0 of a bar, 42 on row 12 and 48 on row
      // 15.
      const int in_bar = row % ROWS_PER_BAR;
      switch (hit) {
        case 'K':
          // The kick plays at pitch 60, which is module note 12 (C-2). The snare and hats play at
          // 72, which is note 24 (C-3), the note their samples are made for.
          play(row, DRUMS, KICK, 60, -1, groove);
          break;
        case 'S':
          play(row, DRUMS, SNARE, 72, -1, groove);
          break;
        case 's':
          play(row, DRUMS, SNARE, 72, 16, groove);
          break;
        case 'r':
          play(row, DRUMS, SNARE, 72, 18 + 2 * in_bar, groove);
          break;
        case 'h':
          // -1 keeps the sample's own volume, while 'h' and 's' set quieter fixed volumes instead.
          play(row, DRUMS, CLOSED_HAT, 72, 18, groove);
          break;
        case 'H':
          play(row, DRUMS, CLOSED_HAT, 72, -1, groove);
          break;
        case 'O':
          play(row, DRUMS, OPEN_HAT, 72, -1, groove);
          break;
        case '.':
          break;
        default:
          fail("bad drum hit", groove);
      }
    });
  }

  // An effect without a note, e.g. a volume slide; the cell must be free of effects.
  void effect(int row, int channel, int effect, int param) {
    // Unlike play, this allows a note already in the cell. Only an existing effect conflicts, such
    // as the volume written by play.
    ModCell& cell = cell_at(row, channel);
    if (cell.effect != MOD_EFFECT_NONE) {
      fail("two effects in one cell", "effect");
    }
    cell.effect = effect;
    cell.param = param;
  }

 private:
  template <typename Step>
  void for_each_bar(std::string_view text, Step step) {
    // A single bar without '|' is copied to all four bars; otherwise exactly four bars must be
    // given.
    std::vector<std::string_view> bars = notation_split(text, '|');
    if (bars.size() == 1) {
      bars.assign(BARS, bars.front());
    }
    if (bars.size() != BARS) {
      fail("not four bars", text);
    }
    for (int bar = 0; bar < BARS; ++bar) {
      // Spaces around each bar are trimmed, and each bar must then be exactly sixteen characters,
      // one per row.
      const std::string_view steps = notation_trim(bars[static_cast<std::size_t>(bar)]);
      if (steps.size() != ROWS_PER_BAR) {
        fail("bar is not sixteen steps", text);
      }
      for (int i = 0; i < ROWS_PER_BAR; ++i) {
        // step receives the bar index, the row within the whole pattern and the character for that
        // row.
        step(bar, bar * ROWS_PER_BAR + i, steps[static_cast<std::size_t>(i)]);
      }
    }
  }

  ModCell& cell_at(int row, int channel) {
    return pattern_[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
  }

  void play(int row, int channel, int sample, int pitch, int volume, std::string_view where) {
    ModCell& cell = cell_at(row, channel);
    // A note needs a completely empty cell, which is what catches two parts placed on the same
    // channel and row.
    if (!cell.empty()) {
      fail("two notes in one cell", where);
    }
    cell.note = note_for(song_.instrument(sample), pitch, where);
    cell.sample = sample;
    // A negative volume writes no effect, which leaves the effect column free for a later effect
    // call.
    if (volume >= 0) {
      cell.effect = MOD_EFFECT_SET_VOLUME;
      cell.param = volume;
    }
  }

  void cut(int row, int channel) {
    ModCell& cell = cell_at(row, channel);
    if (!cell.empty()) {
      fail("two events in one cell", "cut");
    }
    // A cut has no note, only a volume of 0, so it silences the channel without starting anything.
    cell.effect = MOD_EFFECT_SET_VOLUME;
    cell.param = 0;
  }

  const Song& song_;
  ModPattern& pattern_;
};

// Chord progressions, one chord a bar.
constexpr std::string_view VERSE = "Dm Bb F C";
constexpr std::string_view VERSE_TURN = "Dm Bb Gm A";
constexpr std::string_view CHORUS = "Bb F C Dm";
constexpr std::string_view CHORUS_TURN = "Gm Bb C A";
constexpr std::string_view ENDING = "Dm Bb C Dm";

// The bell's tunes.
constexpr std::string_view THEME =
    "A5:6 G5:2 A5:4 D6:4 | C6:4 D6:2 C6:2 Bb5:8 | A5:6 C6:2 F5:4 A5:4 | G5:8 ~:2 D5:2 E5:2 F5:2";
constexpr std::string_view THEME_TURN =
    "A5:6 G5:2 A5:4 D6:4 | F6:6 E6:2 D6:4 C6:4 | Bb5:6 A5:2 G5:4 Bb5:4 | A5:8 C#6:4 E6:4";
constexpr std::string_view REFRAIN = "F6:8 D6:4 F6:4 | A6:6 G6:2 F6:4 C6:4 | E6:6 F6:2 G6:4 E6:4 | D6:12 ~:4";
constexpr std::string_view REFRAIN_TURN =
    "D6:6 Bb5:2 G5:4 D6:4 | F6:6 D6:2 Bb5:4 F6:4 | G6:6 F6:2 E6:4 C6:4 | C#6:8 E6:4 A5:4";
constexpr std::string_view REFRAIN_LAST =
    "D6:6 Bb5:2 G5:4 D6:4 | F6:6 D6:2 Bb5:4 F6:4 | G6:6 F6:2 E6:4 G6:4 | A6:8 ~:4 C#6:4";
constexpr std::string_view HUSH = "D6:8 E6:4 F6:4 | D6:12 ~:4 | C6:8 A5:4 C6:4 | G5:16";
constexpr std::string_view RISE = "A5:4 D6:4 F6:4 A6:4 | F6:8 D6:4 F6:4 | Bb5:4 D6:4 G6:4 Bb6:4 | A6:8 G6:2 F6:2 E6:4";
constexpr std::string_view FAREWELL = "A5:6 G5:2 A5:4 D6:4 | D6:6 C6:2 Bb5:8 | C6:6 D6:2 E6:8 | D6:16";
constexpr std::string_view CHIMES = "~:8 A6:8 | ~:8 F6:8 | ~:8 C6:4 A5:4 | ~:8 G5:8";

// Bass rhythms.
constexpr std::string_view BASS_HELD = "R...............";
constexpr std::string_view BASS_WALK = "R.....R-R...5.8.";
constexpr std::string_view BASS_DRIVE = "R..R..R.5..5..8.";
constexpr std::string_view BASS_EIGHTHS = "R.R.R.R.R.R.R.R.";

// Broken chords.
constexpr std::string_view ARP_EIGHTHS = "1.5.8.5.T.5.8.5.";
constexpr std::string_view ARP_SIXTEENTHS = "1358T8531358T853";

// Grooves, one bar or four.
constexpr std::string_view OFFBEAT_HATS = "..h...h...h...h.";
constexpr std::string_view GROOVE = "K.h.S.h.K.hKS.h.";
constexpr std::string_view GROOVE_FILL = "K.h.S.h.K.hKS.h.|K.h.S.h.K.hKS.h.|K.h.S.h.K.hKS.h.|K.h.S.h.K.S.SsSS";
constexpr std::string_view GROOVE_BUSY = "K.hhS.hhK.hKS.hh";
constexpr std::string_view GROOVE_BUSY_FILL = "K.hhS.hhK.hKS.hh|K.hhS.hhK.hKS.hh|K.hhS.hhK.hKS.hh|K.hhS.hhKsSsSSSS";
constexpr std::string_view GROOVE_OPEN = "K.h.S.hOK.hKS.hO";
constexpr std::string_view GROOVE_OPEN_FILL = "K.h.S.hOK.hKS.hO|K.h.S.hOK.hKS.hO|K.h.S.hOK.hKS.hO|K.h.S.hOK.S.rrrr";
constexpr std::string_view PULSE_ROLL = "K...K...K...K...|K...K...K..hK...|K...K...K...K.h.|rrrrrrrrrrrrrrrr";
constexpr std::string_view FADING_HATS = "..h...h...h...h.|..h...h...h.....|................|................";

}  // namespace

Module tune_kelvra() {
  const Song song;
  Module module;
  module.title = "kelvra";
  module.samples = song.samples();

  // Each entry writes one pattern; the order below plays them.
  using Compose = void (*)(PatternWriter&);
  // Captureless lambdas convert to plain function pointers, and entry i writes module.patterns[i].
  const std::vector<Compose> sections = {
      [](PatternWriter& w) {  // 0: first snow - pad, plucked eighths, distant chimes
        // The tempo goes in the bass channel because this section has no bass, so that cell is
        // free.
        w.effect(0, BASS, MOD_EFFECT_SET_SPEED, TEMPO_BPM);
        w.pad(VERSE);
        w.arpeggio(LEAD, VERSE, ARP_EIGHTHS, 22);
        // The chimes borrow the drum channel, which has no drums in this section.
        w.melody(DRUMS, BELL, CHIMES, 18);
      },
      [](PatternWriter& w) {  // 1: the bass and a hat arrive
        w.pad(VERSE);
        w.arpeggio(LEAD, VERSE, ARP_EIGHTHS, 26);
        w.bass(VERSE, BASS_HELD, 44);
        w.drums(OFFBEAT_HATS);
      },
      [](PatternWriter& w) {  // 2: the theme
        w.melody(LEAD, BELL, THEME);
        w.bass(VERSE, BASS_WALK);
        w.pad(VERSE);
        w.drums(GROOVE);
      },
      [](PatternWriter& w) {  // 3: the theme turns toward A
        w.melody(LEAD, BELL, THEME_TURN);
        w.bass(VERSE_TURN, BASS_WALK);
        w.pad(VERSE_TURN);
        w.drums(GROOVE_FILL);
      },
      [](PatternWriter& w) {  // 4: the refrain
        w.melody(LEAD, BELL, REFRAIN);
        w.bass(CHORUS, BASS_DRIVE);
        w.pad(CHORUS);
        w.drums(GROOVE_OPEN);
      },
      [](PatternWriter& w) {  // 5: the refrain turns
        w.melody(LEAD, BELL, REFRAIN_TURN);
        w.bass(CHORUS_TURN, BASS_DRIVE);
        w.pad(CHORUS_TURN);
        w.drums(GROOVE_OPEN_FILL);
      },
      [](PatternWriter& w) {  // 6: hush - no drums, the pluck ripples instead
        w.melody(LEAD, BELL, HUSH, 40);
        w.bass(VERSE, BASS_HELD, 40);
        w.pad(VERSE, 44);
        // The pluck borrows the drum channel because this section has no drums.
        w.arpeggio(DRUMS, VERSE, ARP_SIXTEENTHS, 20);
      },
      [](PatternWriter& w) {  // 7: rising back, a roll into the theme
        w.melody(LEAD, BELL, RISE);
        w.bass(VERSE_TURN, BASS_EIGHTHS);
        w.pad(VERSE_TURN);
        w.drums(PULSE_ROLL);
      },
      [](PatternWriter& w) {  // 8: the theme again, with a plucked accompaniment
        w.melody(LEAD, BELL, THEME);
        w.bass(VERSE, BASS_WALK);
        // The pluck takes the harmony channel, which is why these sections have no pad.
        w.arpeggio(HARMONY, VERSE, ARP_SIXTEENTHS, 24);
        w.drums(GROOVE_BUSY);
      },
      [](PatternWriter& w) {  // 9
        w.melody(LEAD, BELL, THEME_TURN);
        w.bass(VERSE_TURN, BASS_WALK);
        w.arpeggio(HARMONY, VERSE_TURN, ARP_SIXTEENTHS, 24);
        w.drums(GROOVE_BUSY_FILL);
      },
      [](PatternWriter& w) {  // 10: the last refrain lands on A, ready to go home
        w.melody(LEAD, BELL, REFRAIN_LAST);
        w.bass(CHORUS_TURN, BASS_DRIVE);
        w.pad(CHORUS_TURN);
        w.drums(GROOVE_OPEN_FILL);
      },
      [](PatternWriter& w) {  // 11: farewell; the pad fades so the song can begin again
        w.melody(LEAD, BELL, FAREWELL, 40);
        w.bass(ENDING, BASS_HELD, 40);
        w.pad(ENDING);
        w.drums(FADING_HATS);
        // Rows 52 to 63 slide the pad and bass down by one volume step per tick. Both play only on
        // rows 0, 16, 32 and 48, so these cells hold no effect and the effect calls do not clash.
        for (int row = 52; row < MOD_ROWS; ++row) {
          w.effect(row, HARMONY, MOD_EFFECT_VOLUME_SLIDE, 0x01);
          w.effect(row, BASS, MOD_EFFECT_VOLUME_SLIDE, 0x01);
        }
      },
  };
  // The patterns are sized first, so each writer holds a reference into storage that no later
  // resize can move.
  module.patterns.resize(sections.size());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    PatternWriter writer(song, module.patterns[i]);
    sections[i](writer);
  }
  // There are thirteen entries, and refrain pattern 4 comes back after pattern 9. The highest
  // entry, 11, names the last pattern, as mod_write requires, and the restart byte mod_write
  // writes sends playback back to entry 0.
  module.order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 10, 11};
  return module;
}
