/*
 * The failure messages expected when films are read by the project's AVI reader.
 */
#include "tests/support/film_messages.h"

const FilmMessages FILM_MESSAGES{"not found or unreadable", "not an AVI file", "no motion-JPEG picture stream"};
