/*
 * The failure messages expected when films are read through GStreamer.
 */
#include "tests/support/film_messages.h"

const FilmMessages FILM_MESSAGES{"Resource not found.", "Could not determine type of stream.", "no picture stream"};
