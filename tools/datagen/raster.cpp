#include "tools/datagen/raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DEGREES = std::numbers::pi / 180.0;

double signed_area(std::span<const Vec2> points) {
  double area = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[(i + 1) % points.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

// Enough segments that a circle of this radius looks round to a quarter of a pixel.
int segments_for(double radius) {
  const double step = 2 * std::acos(std::max(0.0, 1.0 - 0.05 / std::max(radius, 0.05)));
  return std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi / step)), 12, 720);
}

// Adds the coverage of one edge to an accumulation buffer of (width + 2) x height
// cells; the running sum along a row then gives the signed coverage.
void accumulate_edge(std::vector<float>& cells, int width, int height, Vec2 from, Vec2 to) {
  if (from.y == to.y) {
    return;
  }
  const double direction = from.y < to.y ? 1.0 : -1.0;
  if (from.y > to.y) {
    std::swap(from, to);
  }
  const double dxdy = (to.x - from.x) / (to.y - from.y);
  const int stride = width + 2;
  const int first_row = std::max(0, static_cast<int>(std::floor(from.y)));
  const int end_row = std::min(height, static_cast<int>(std::ceil(to.y)));
  for (int row = first_row; row < end_row; ++row) {
    const double top = std::max<double>(row, from.y);
    const double bottom = std::min<double>(row + 1, to.y);
    const double dy = bottom - top;
    if (dy <= 0) {
      continue;
    }
    const double d = dy * direction;
    // Columns are shifted by one so that x = 0 falls in cell 1; clamping keeps
    // the parts left of the mask in cell 0 and right of it in the last cell.
    const double x_top = std::clamp(from.x + dxdy * (top - from.y) + 1, 0.0, width + 1.0);
    const double x_bottom = std::clamp(from.x + dxdy * (bottom - from.y) + 1, 0.0, width + 1.0);
    float* line = cells.data() + static_cast<std::size_t>(row) * stride;
    const double x0 = std::min(x_top, x_bottom);
    const double x1 = std::max(x_top, x_bottom);
    const int x0_cell = static_cast<int>(std::floor(x0));
    const int x1_ceil = static_cast<int>(std::ceil(x1));
    if (x1_ceil <= x0_cell + 1) {
      // Within one cell: split by the mean position of the edge.
      const double mid = 0.5 * (x0 + x1) - x0_cell;
      line[x0_cell] += static_cast<float>(d * (1 - mid));
      if (x0_cell + 1 < stride) {
        line[x0_cell + 1] += static_cast<float>(d * mid);
      }
      continue;
    }
    const double inverse_width = 1.0 / (x1 - x0);
    const double x0_fraction = x0 - x0_cell;
    const double first_area = 0.5 * inverse_width * (1 - x0_fraction) * (1 - x0_fraction);
    const double x1_fraction = x1 - x1_ceil + 1;
    const double last_area = 0.5 * inverse_width * x1_fraction * x1_fraction;
    line[x0_cell] += static_cast<float>(d * first_area);
    if (x1_ceil == x0_cell + 2) {
      line[x0_cell + 1] += static_cast<float>(d * (1 - first_area - last_area));
    } else {
      const double second_area = inverse_width * (1.5 - x0_fraction);
      line[x0_cell + 1] += static_cast<float>(d * (second_area - first_area));
      for (int cell = x0_cell + 2; cell < x1_ceil - 1; ++cell) {
        line[cell] += static_cast<float>(d * inverse_width);
      }
      const double covered = second_area + (x1_ceil - x0_cell - 3) * inverse_width;
      line[x1_ceil - 1] += static_cast<float>(d * (1 - covered - last_area));
    }
    if (x1_ceil < stride) {
      line[x1_ceil] += static_cast<float>(d * last_area);
    }
  }
}

// Pieces of an edge left or right of the mask are flattened onto its border by
// accumulate_edge, which is exact only when a piece lies wholly outside; so
// the edge is first cut where it crosses the two borders.
void add_edge(std::vector<float>& cells, int width, int height, Vec2 from, Vec2 to) {
  double cuts[2];
  int count = 0;
  for (double border : {0.0, static_cast<double>(width)}) {
    if ((from.x - border) * (to.x - border) < 0) {
      cuts[count++] = (border - from.x) / (to.x - from.x);
    }
  }
  if (count == 2 && cuts[0] > cuts[1]) {
    std::swap(cuts[0], cuts[1]);
  }
  Vec2 start = from;
  for (int i = 0; i < count; ++i) {
    const Vec2 end = from + (to - from) * cuts[i];
    accumulate_edge(cells, width, height, start, end);
    start = end;
  }
  accumulate_edge(cells, width, height, start, to);
}

// One pass of a running box average of the given radius along rows or columns.
void box_pass(Mask& mask, int radius, bool along_rows, BlurEdges edges) {
  const int length = along_rows ? mask.width : mask.height;
  const int lines = along_rows ? mask.height : mask.width;
  std::vector<double> line(static_cast<std::size_t>(length));
  const double scale = 1.0 / (2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    auto value = [&](int i) -> float& { return along_rows ? mask.at(i, l) : mask.at(l, i); };
    // Past the ends: nothing, or the end value again. (Adding a zero leaves
    // the running sum exactly as it was.)
    auto sample = [&](int i) -> double {
      if (i >= 0 && i < length) {
        return value(i);
      }
      return edges == BlurEdges::continued ? value(std::clamp(i, 0, length - 1)) : 0.0;
    };
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
      sum += sample(i);
    }
    for (int i = 0; i < length; ++i) {
      line[static_cast<std::size_t>(i)] = sum * scale;
      sum -= sample(i - radius);
      sum += sample(i + radius + 1);
    }
    for (int i = 0; i < length; ++i) {
      value(i) = static_cast<float>(line[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace

Vec2 vec2_direction(double degrees) { return {std::cos(degrees * DEGREES), -std::sin(degrees * DEGREES)}; }

Vec2 vec2_rotate(Vec2 v, double degrees) {
  const double c = std::cos(degrees * DEGREES);
  const double s = std::sin(degrees * DEGREES);
  // Counterclockwise on the screen, where y grows downward.
  return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

void Path::polygon(std::span<const Vec2> points, bool hole) {
  std::vector<Vec2> contour(points.begin(), points.end());
  if ((signed_area(contour) < 0) != hole) {
    std::reverse(contour.begin(), contour.end());
  }
  contours_.push_back(std::move(contour));
}

void Path::circle(Vec2 centre, double radius, bool hole) {
  // The polygon's corners sit slightly outside the circle so that both cover the same area.
  const int count = segments_for(radius);
  const double area_ratio = count / (2 * std::numbers::pi) * std::sin(2 * std::numbers::pi / count);
  regular(centre, radius / std::sqrt(area_ratio), count, 0, hole);
}

void Path::ellipse(Vec2 centre, double radius_x, double radius_y, double degrees) {
  const int count = segments_for(std::max(radius_x, radius_y));
  std::vector<Vec2> points;
  for (int i = 0; i < count; ++i) {
    const double angle = 360.0 * i / count;
    const Vec2 unit = vec2_direction(angle);
    points.push_back(centre + vec2_rotate({unit.x * radius_x, unit.y * radius_y}, degrees));
  }
  polygon(points);
}

void Path::capsule(Vec2 a, Vec2 b, double radius) { tapered(a, b, radius, radius); }

void Path::tapered(Vec2 a, Vec2 b, double radius_a, double radius_b) {
  const Vec2 along = b - a;
  const double length = std::hypot(along.x, along.y);
  if (length == 0) {
    circle(a, std::max(radius_a, radius_b));
    return;
  }
  // Outline: half a circle around each end, joined by the two tangent sides
  // (taken straight across, which is exact enough for gentle tapers).
  const double heading = std::atan2(-along.y, along.x) / DEGREES;
  const int half_count = std::max(8, segments_for(std::max(radius_a, radius_b)) / 2);
  std::vector<Vec2> points;
  for (int i = 0; i <= half_count; ++i) {
    points.push_back(b + vec2_direction(heading - 90 + 180.0 * i / half_count) * radius_b);
  }
  for (int i = 0; i <= half_count; ++i) {
    points.push_back(a + vec2_direction(heading + 90 + 180.0 * i / half_count) * radius_a);
  }
  polygon(points);
}

void Path::rounded_rect(double x0, double y0, double x1, double y1, double corner, bool hole) {
  corner = std::min({corner, (x1 - x0) / 2, (y1 - y0) / 2});
  const int quarter = std::max(2, segments_for(corner) / 4);
  std::vector<Vec2> points;
  const Vec2 centres[4] = {
      {x1 - corner, y0 + corner}, {x0 + corner, y0 + corner}, {x0 + corner, y1 - corner}, {x1 - corner, y1 - corner}};
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i <= quarter; ++i) {
      points.push_back(centres[c] + vec2_direction(90.0 * c + 90.0 * i / quarter) * corner);
    }
  }
  polygon(points, hole);
}

void Path::regular(Vec2 centre, double radius, int corners, double degrees, bool hole) {
  std::vector<Vec2> points;
  for (int i = 0; i < corners; ++i) {
    points.push_back(centre + vec2_direction(degrees + 360.0 * i / corners) * radius);
  }
  polygon(points, hole);
}

void Path::append(const Path& other) {
  contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
}

Path Path::transformed(Vec2 offset, double scale) const {
  Path result = *this;
  for (auto& contour : result.contours_) {
    for (Vec2& point : contour) {
      point = (point + offset) * scale;
    }
  }
  return result;
}

Mask raster_fill(const Path& path, int width, int height) {
  Mask mask(width, height);
  raster_union(mask, path);
  return mask;
}

void raster_union(Mask& mask, const Path& path) {
  const int stride = mask.width + 2;
  std::vector<float> cells(static_cast<std::size_t>(stride) * mask.height);
  int top = mask.height;
  int bottom = 0;
  for (const auto& contour : path.contours()) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const Vec2 from = contour[i];
      const Vec2 to = contour[(i + 1) % contour.size()];
      add_edge(cells, mask.width, mask.height, from, to);
      top = std::min(top, static_cast<int>(std::floor(std::min(from.y, to.y))));
      bottom = std::max(bottom, static_cast<int>(std::ceil(std::max(from.y, to.y))));
    }
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, mask.height);
  for (int y = top; y < bottom; ++y) {
    const float* line = cells.data() + static_cast<std::size_t>(y) * stride;
    double sum = line[0];
    for (int x = 0; x < mask.width; ++x) {
      sum += line[x + 1];
      const float coverage = std::min(1.0f, static_cast<float>(std::abs(sum)));
      float& pixel = mask.at(x, y);
      pixel = std::max(pixel, coverage);
    }
  }
}

void mask_blur(Mask& mask, double sigma, BlurEdges edges) {
  // Three box passes approach a Gaussian; the box radius matching the variance.
  const int radius = static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
  if (radius < 1) {
    return;
  }
  for (int pass = 0; pass < 3; ++pass) {
    box_pass(mask, radius, true, edges);
    box_pass(mask, radius, false, edges);
  }
}

void mask_dilate(Mask& mask, int radius) {
  const Mask source = mask;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      float best = 0;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          const int sx = x + dx;
          const int sy = y + dy;
          if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 || sx >= mask.width || sy >= mask.height) {
            continue;
          }
          best = std::max(best, source.at(sx, sy));
        }
      }
      mask.at(x, y) = best;
    }
  }
}

void mask_scale(Mask& mask, float factor) {
  for (float& c : mask.coverage) {
    c = std::min(1.0f, c * factor);
  }
}

void mask_screen(Mask& mask, const Mask& other) {
  for (std::size_t i = 0; i < mask.coverage.size(); ++i) {
    mask.coverage[i] = 1 - (1 - mask.coverage[i]) * (1 - other.coverage[i]);
  }
}

void mask_intersect(Mask& mask, const Mask& other) {
  for (std::size_t i = 0; i < mask.coverage.size(); ++i) {
    mask.coverage[i] *= other.coverage[i];
  }
}

void mask_subtract(Mask& mask, const Mask& other) {
  for (std::size_t i = 0; i < mask.coverage.size(); ++i) {
    mask.coverage[i] *= 1 - other.coverage[i];
  }
}
