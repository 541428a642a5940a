#pragma once

#include "tools/datagen/raster.h"

// The outline of a six-fold ice crystal centred at the point, its arms
// reaching out to the radius; the first arm points at the angle in degrees.
Path snowflake_path(Vec2 centre, double radius, double degrees = 90);
// A simpler crystal for small sizes: six arms with one pair of branches each.
Path snowflake_small_path(Vec2 centre, double radius, double degrees = 90);
