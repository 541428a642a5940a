#pragma once

// Anti-aliased shape coverage: paths of straight-edged contours are turned
// into exact per-pixel area coverage (the signed-area accumulation method of
// outline font rasterisers), collected in float masks.

#include <span>
#include <vector>

struct Vec2 {
  double x = 0;
  double y = 0;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
// The unit vector at the angle in degrees, 0 pointing right and 90 pointing up (y grows downward).
Vec2 vec2_direction(double degrees);
Vec2 vec2_rotate(Vec2 v, double degrees);

// Closed contours. Shapes added with the helpers below all wind the same way,
// so overlapping shapes in one path add up (clamped to full coverage); a
// contour added with hole = true winds the other way and cuts out.
class Path {
 public:
  void polygon(std::span<const Vec2> points, bool hole = false);
  void circle(Vec2 centre, double radius, bool hole = false);
  void ellipse(Vec2 centre, double radius_x, double radius_y, double degrees = 0);
  // A thick segment with round ends.
  void capsule(Vec2 a, Vec2 b, double radius);
  // A segment whose half-width runs from radius_a at a to radius_b at b, with round ends.
  void tapered(Vec2 a, Vec2 b, double radius_a, double radius_b);
  // A round-cornered rectangle from (x0, y0) to (x1, y1).
  void rounded_rect(double x0, double y0, double x1, double y1, double corner, bool hole = false);
  // A regular polygon of the given number of corners, the first at the angle.
  void regular(Vec2 centre, double radius, int corners, double degrees, bool hole = false);
  void append(const Path& other);
  // Every point moved, then scaled about the origin.
  Path transformed(Vec2 offset, double scale = 1.0) const;

  const std::vector<std::vector<Vec2>>& contours() const { return contours_; }

 private:
  std::vector<std::vector<Vec2>> contours_;
};

// Coverage per pixel, 0 to 1.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> coverage;

  Mask() = default;
  Mask(int w, int h) : width(w), height(h), coverage(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
  float at(int x, int y) const { return coverage[static_cast<std::size_t>(y) * width + x]; }
  float& at(int x, int y) { return coverage[static_cast<std::size_t>(y) * width + x]; }
};

// The path's coverage of each pixel (pixel (x, y) spans x..x+1, y..y+1).
Mask raster_fill(const Path& path, int width, int height);
// Adds the path to the mask as a union (each pixel keeps the larger coverage).
void raster_union(Mask& mask, const Path& path);

// What a blur sees past the mask's border: nothing (shapes inside the
// picture), or the border pixels going on (a picture that fills its frame,
// which would otherwise fade toward its edges).
enum class BlurEdges { clear, continued };
// An approximately Gaussian blur of the given standard deviation in pixels.
void mask_blur(Mask& mask, double sigma, BlurEdges edges = BlurEdges::clear);
// Grows every shape by a disc of the given radius (the largest coverage within it).
void mask_dilate(Mask& mask, int radius);
// Multiplies every coverage by the factor, clamped to 1.
void mask_scale(Mask& mask, float factor);
// Every coverage becomes 1 - (1 - a)(1 - b): the union of two soft masks.
void mask_screen(Mask& mask, const Mask& other);
// Every coverage becomes a x b: the part of one mask inside another.
void mask_intersect(Mask& mask, const Mask& other);
// Every coverage becomes a x (1 - b).
void mask_subtract(Mask& mask, const Mask& other);
