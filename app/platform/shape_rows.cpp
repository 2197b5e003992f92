/*
 * Turns a rounded rectangle into bands of whole pixels, row by row: the row's centre decides how
 * far the corners cut in on each side, and a row of the same extent as the band above lengthens
 * it.
 */
#include "app/platform/shape_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pivra {
namespace {

// How far a corner of radius `r` cuts into a row whose centre is `from_edge`
// pixels from the top or bottom edge.
double corner_inset(double r, double from_edge) {
  if (r <= 0 || from_edge >= r) return 0;
  // With radius 20 and a row centre 0.5 from the edge, dy is 19.5 and the inset 20 − √19.75, about
  // 15.56, so that row starts at column 16.
  const double dy = r - from_edge;
  return r - std::sqrt(std::max(0.0, r * r - dy * dy));
}

} // namespace

std::vector<ScreenRect> shape_rows(const VisibleShape& shape) {
  std::vector<ScreenRect> bands;
  // Written as a negation so that a NaN size also gives no bands.
  if (!(shape.width > 0) || !(shape.height > 0)) return bands;
  const auto left = static_cast<std::int64_t>(std::floor(shape.x));
  const auto right = static_cast<std::int64_t>(std::ceil(shape.x + shape.width));
  const auto top = static_cast<std::int64_t>(std::floor(shape.y));
  const auto bottom = static_cast<std::int64_t>(std::ceil(shape.y + shape.height));
  const auto [top_left, top_right, bottom_right, bottom_left] = shape.radii;
  for (std::int64_t row = top; row < bottom; ++row) {
    const double from_top = row + 0.5 - shape.y;
    const double from_bottom = shape.y + shape.height - (row + 0.5);
    const double cut_left = std::max(corner_inset(top_left, from_top), corner_inset(bottom_left, from_bottom));
    const double cut_right = std::max(corner_inset(top_right, from_top), corner_inset(bottom_right, from_bottom));
    // The first and last columns whose centres lie inside.
    const auto from = static_cast<std::int64_t>(std::ceil(shape.x + cut_left - 0.5));
    // One past the last column: x 230.5 and width 300 without cuts give 530 + 1 = 531.
    const auto to = static_cast<std::int64_t>(std::floor(shape.x + shape.width - cut_right - 0.5)) + 1;
    const std::int64_t x0 = std::max(from, left);
    const std::int64_t x1 = std::min(to, right);
    if (x1 <= x0) continue;
    ScreenRect band{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(row),
                    static_cast<std::uint32_t>(x1 - x0), 1};
    if (!bands.empty()) {
      ScreenRect& last = bands.back();
      if (last.x == band.x && last.width == band.width && last.y + static_cast<std::int64_t>(last.height) == row) {
        ++last.height;
        continue;
      }
    }
    bands.push_back(band);
  }
  return bands;
}

} // namespace pivra
