/*
 * Checks the clipping of a desktop-wide work area to single monitors, as pure arithmetic that
 * needs no X server.
 */
#include "app/platform/x11_desktop.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(WorkArea, IsTheMonitorsPartOfTheDesktopsWorkArea) {
  struct Case {
    const char* what;
    ScreenRect monitor;
    std::optional<ScreenRect> desktop;
    ScreenRect expected;
  };
  // The two monitors adjoin at x = 1920 and together span 4480 pixels. A 32-pixel top bar leaves
  // the left one 1080 - 32 = 1048 rows and the right one 1440 - 32 = 1408.
  const ScreenRect left{0, 0, 1920, 1080};
  const ScreenRect right{1920, 0, 2560, 1440};
  const std::vector<Case> cases = {
      {"no work area published", left, std::nullopt, left},
      {"panel at the bottom of one monitor", left, ScreenRect{0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
      {"top bar across two monitors, left one", left, ScreenRect{0, 32, 4480, 1408}, {0, 32, 1920, 1048}},
      {"top bar across two monitors, right one", right, ScreenRect{0, 32, 4480, 1408}, {1920, 32, 2560, 1408}},
      {"work area elsewhere", right, ScreenRect{0, 0, 1920, 1080}, right},
      {"monitor left of the origin", ScreenRect{-1280, 0, 1280, 1024}, ScreenRect{-1280, 0, 3200, 1000},
       {-1280, 0, 1280, 1000}},
  };
  for (const Case& c : cases) EXPECT_EQ(work_area_on(c.monitor, c.desktop), c.expected) << c.what;
}

} // namespace
} // namespace pivra
