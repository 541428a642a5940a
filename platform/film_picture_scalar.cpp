/*
 * Defines the reference row conversion, computing each pixel with the shared formulas.
 */
#include "platform/film_picture_forms.h"

void film_row_scalar(const FilmRow& row, uint32_t* pixels, int width) { film_row_pixels(row, pixels, 0, width); }
