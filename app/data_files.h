#pragma once

#include <array>

// The data set's files, by the names the show asks for them: the pictures
// under their own names, the music and the film by their paths (every one is
// looked for as the asset loader and the data places say).
inline constexpr const char* SNOW_PICTURE = "snow.png";
inline constexpr const char* INTRO_PICTURE = "intro.png";
inline constexpr const char* SCROLLER_PICTURE = "scroll.png";
inline constexpr const char* CREDITS_PICTURE = "creds.png";
inline constexpr const char* GREETINGS_PICTURE = "greets.png";
inline constexpr const char* CARD_PICTURE = "card.png";
inline constexpr const char* CLOSING_PICTURE = "right.png";
inline constexpr const char* MUSIC_FILE = "data/kelvra.mod";
inline constexpr const char* VIDEO_FILE = "data/dance.avi";

inline constexpr std::array<const char*, 9> DATA_FILES{SNOW_PICTURE,    INTRO_PICTURE,     SCROLLER_PICTURE,
                                                       CREDITS_PICTURE, GREETINGS_PICTURE, CARD_PICTURE,
                                                       CLOSING_PICTURE, MUSIC_FILE,        VIDEO_FILE};
