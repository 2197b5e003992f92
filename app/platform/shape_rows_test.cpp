#include "app/platform/shape_rows.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pivra {
namespace {

std::uint64_t area(const std::vector<ScreenRect>& bands) {
  std::uint64_t sum = 0;
  for (const ScreenRect& band : bands) sum += std::uint64_t{band.width} * band.height;
  return sum;
}

bool covers(const std::vector<ScreenRect>& bands, std::int32_t x, std::int32_t y) {
  for (const ScreenRect& band : bands) {
    if (rect_contains(band, ScreenPoint{x, y})) return true;
  }
  return false;
}

TEST(ShapeRows, SquareCornersGiveOneBandWidenedToWholePixels) {
  EXPECT_EQ(shape_rows(VisibleShape{230.5, 6, 300, 38, {0, 0, 0, 0}}),
            (std::vector<ScreenRect>{{230, 6, 301, 38}}));
  EXPECT_TRUE(shape_rows(VisibleShape{10, 10, 0, 38, {0, 0, 0, 0}}).empty());
  EXPECT_TRUE(shape_rows(VisibleShape{10, 10, 40, -1, {0, 0, 0, 0}}).empty());
}

TEST(ShapeRows, RoundedCornersLeaveOutTheCornerPixelsOnly) {
  // A pill 100 by 40 with radius 20: the corner pixels are out, the middle row and column whole.
  const std::vector<ScreenRect> pill = shape_rows(VisibleShape{0, 0, 100, 40, {20, 20, 20, 20}});
  EXPECT_FALSE(covers(pill, 0, 0));
  EXPECT_FALSE(covers(pill, 99, 39));
  EXPECT_FALSE(covers(pill, 2, 37));
  EXPECT_TRUE(covers(pill, 0, 20));
  EXPECT_TRUE(covers(pill, 99, 19));
  EXPECT_TRUE(covers(pill, 50, 0));
  EXPECT_TRUE(covers(pill, 50, 39));
  // Close to the true area: 100 × 40 less (4 − π) r².
  EXPECT_NEAR(static_cast<double>(area(pill)), 4000 - (4 - 3.14159265) * 400, 40);
  // Bands are whole: no two neighbouring rows of equal extent apart.
  for (std::size_t i = 1; i < pill.size(); ++i) {
    EXPECT_FALSE(pill[i].x == pill[i - 1].x && pill[i].width == pill[i - 1].width) << i;
  }

  // A notch: square top, round bottom.
  const std::vector<ScreenRect> notch = shape_rows(VisibleShape{0, 0, 100, 40, {0, 0, 12, 12}});
  EXPECT_TRUE(covers(notch, 0, 0));
  EXPECT_TRUE(covers(notch, 99, 0));
  EXPECT_FALSE(covers(notch, 0, 39));
  EXPECT_FALSE(covers(notch, 99, 39));
}

} // namespace
} // namespace pivra
