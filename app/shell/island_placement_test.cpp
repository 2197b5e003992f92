/*
 * Checks how the island's monitor and rectangle are worked out and what placing, showing and
 * typing do to its window. The pure functions run over tables of cases. The others run on a
 * test::FakeApp, whose shell holds the desktop's state in plain fields and records the calls it
 * gets in lists to compare. Whether typing is on is asked without naming an app, so that state
 * outlives a FakeApp, and the typing tests end what they start.
 */
#include "app/shell/island_placement.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

Monitor monitor(std::optional<std::string> name, std::int32_t x, std::int32_t y, std::uint32_t width,
                std::uint32_t height, double scale = 1.0) {
  Monitor m;
  m.name = std::move(name);
  m.area = ScreenRect{x, y, width, height};
  m.work_area = m.area;
  m.scale = scale;
  return m;
}

TEST(IslandRect, SizesAndCentresAtTheMonitorsTopEdge) {
  struct Case {
    const char* what;
    Monitor on;
    ScreenRect expected;
  };
  // The left edge is the monitor's x plus half of the width left free. At 150 % the island is 760
  // * 1.5 = 1140 wide, so x = (2560 - 1140) / 2 = 710; at 200 % on 1000 pixels it is (1000 - 1520)
  // / 2 = -260, and the island sticks out on both sides. The odd remainders fix the halving: 1161
  // / 2 gives 580, and -1 / 2 gives 0, where rounding down would give -1.
  const std::vector<Case> cases = {
      {"100 %", monitor("a", 0, 0, 1920, 1080), {580, 0, 760, 340}},
      {"150 % at the origin", monitor("a", 0, 0, 2560, 1440, 1.5), {710, 0, 1140, 510}},
      {"narrower than the island", monitor("a", 0, 0, 1000, 800, 2.0), {-260, 0, 1520, 680}},
      {"second monitor to the left and lower", monitor("b", -1280, 200, 1280, 1024), {-1020, 200, 760, 340}},
      {"odd remainder truncates", monitor("a", 0, 0, 1921, 1080), {580, 0, 760, 340}},
      {"odd negative remainder truncates toward zero", monitor("a", 0, 0, 759, 300), {0, 0, 760, 340}},
      {"125 % rounds half away from zero", monitor("a", 0, 0, 1920, 1080, 1.25), {485, 0, 950, 425}},
      {"a scale of 1.0025 rounds 340.85 up", monitor("a", 0, 0, 1000, 1000, 1.0025), {119, 0, 762, 341}},
      {"no scale gives an empty window", monitor("a", 10, 0, 100, 100, 0.0), {60, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(island_rect(c.on), c.expected) << c.what;
  }
}

// 760 * 1e12 is far beyond 32 bits, and converting such a double, or a NaN, straight to an integer
// is undefined in C++. The size must therefore stop at the maximum, and a NaN scale must give a
// width of 0.
TEST(IslandRect, HugeScalesClampTheSize) {
  ScreenRect rect = island_rect(monitor("a", 0, 0, 100, 100, 1e12));
  EXPECT_EQ(rect.width, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(rect.height, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(island_rect(monitor("a", 0, 0, 100, 100, std::nan(""))).width, 0u);
}

TEST(ChooseIslandMonitor, FirstMatchingRuleWins) {
  const Monitor left = monitor("DP-1", -1920, 0, 1920, 1080);
  const Monitor main = monitor("HDMI-1", 0, 0, 2560, 1440);
  const Monitor unnamed = monitor(std::nullopt, 2560, 0, 1280, 1024);
  const std::vector<Monitor> all = {left, main, unnamed};

  struct Case {
    const char* what;
    std::optional<std::vector<Monitor>> listed;
    std::optional<Monitor> primary;
    std::string setting;
    bool follow_cursor;
    FollowedMonitor followed;
    std::optional<Monitor> expected;
  };
  // The followed monitor is matched by its corner: (2560, 0) is the unnamed one, which no name in
  // the settings could pick, while (5000, 0) belongs to none, so the choice falls through to the
  // name. An unreadable list gives nothing even though a primary is known.
  const std::vector<Case> cases = {
      {"followed monitor", all, main, "DP-1", true, {true, 2560, 0}, unnamed},
      {"followed but follow-cursor off", all, main, "DP-1", false, {true, 2560, 0}, left},
      {"followed monitor gone", all, main, "DP-1", true, {true, 5000, 0}, left},
      {"followed but invalid", all, main, "", true, {false, 2560, 0}, main},
      {"named monitor", all, main, "DP-1", false, {}, left},
      {"name compared byte for byte", all, main, "dp-1", false, {}, main},
      {"named display not connected", all, main, "DP-9", false, {}, main},
      {"no primary: first listed", all, std::nullopt, "", false, {}, left},
      {"empty list", std::vector<Monitor>{}, std::nullopt, "", false, {}, std::nullopt},
      {"list unreadable", std::nullopt, main, "DP-1", true, {true, 2560, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.monitor = c.setting;
    settings.appearance.follow_cursor = c.follow_cursor;
    EXPECT_EQ(choose_island_monitor(c.listed, c.primary, settings, c.followed), c.expected) << c.what;
  }
}

TEST(PlaceIsland, MovesThenSizesTheWindowAndRecordsThePlacement) {
  test::FakeApp fake;
  fake.shell->monitor_list = std::vector<Monitor>{monitor("a", 0, 0, 1920, 1080), monitor("b", 1920, 0, 2560, 1440, 1.5)};
  fake.shell->primary = fake.shell->monitor_list->front();
  Settings settings;
  settings.monitor = "b";
  IslandGeometry geometry;

  std::optional<PlacementMonitor> placed = place_island(*fake.app, settings, geometry);
  ASSERT_TRUE(placed);
  // The record holds the monitor's own corner and size, while the window and geometry.origin() get
  // the island's corner: 1920 + (2560 - 1140) / 2 = 2630.
  EXPECT_EQ(*placed, (PlacementMonitor{true, 1.5, 1920, 0, 2560, 1440}));
  EXPECT_EQ(fake.shell->positions, (std::vector<test::FakeShell::Position>{{"island", 2630, 0}}));
  EXPECT_EQ(fake.shell->physical_sizes, (std::vector<test::FakeShell::PhysicalSize>{{"island", 1140, 510}}));
  EXPECT_EQ(geometry.monitor(), *placed);
  EXPECT_EQ(geometry.origin().x, 2630);
  EXPECT_EQ(geometry.origin().y, 0);
  EXPECT_EQ(geometry.origin().scale, 1.5);
}

TEST(PlaceIsland, WithoutAWindowOrAMonitorNothingChanges) {
  test::FakeApp fake;
  IslandGeometry geometry;
  fake.shell->monitor_list = std::vector<Monitor>{};
  EXPECT_FALSE(place_island(*fake.app, Settings{}, geometry));  // no monitor
  // With a monitor listed again, the erased window is the one reason left to refuse.
  fake.shell->monitor_list = std::vector<Monitor>{monitor("a", 0, 0, 1920, 1080)};
  fake.shell->windows.erase("island");
  EXPECT_FALSE(place_island(*fake.app, Settings{}, geometry));  // no window
  EXPECT_TRUE(fake.shell->positions.empty());
  EXPECT_FALSE(geometry.monitor().valid);
}

TEST(ShowIsland, ShowsWithoutFocusAndGivesTheForegroundBack) {
  test::FakeApp fake;
  fake.shell->foreground = 42;
  show_island(*fake.app);
  EXPECT_TRUE(fake.shell->window_status("island").visible);
  EXPECT_EQ(fake.shell->focusable_changes, (std::vector<test::FakeShell::Focusable>{{"island", false}}));
  EXPECT_TRUE(fake.shell->activated.empty());  // the island did not take the foreground

  // A desktop that activates the island anyway when it is shown.
  test::FakeApp pushy;
  pushy.shell->foreground = 42;
  // Here showing the island moves the foreground to it, so show_island has to activate window 42
  // again. In the first half nothing was taken, and nothing may be activated.
  pushy.shell->windows["island"].activates_when_shown = true;
  show_island(*pushy.app);
  EXPECT_EQ(pushy.shell->activated, std::vector<NativeWindowId>{42});
}

TEST(IslandTyping, RemembersTheFirstForegroundAndRestoresItOnce) {
  test::FakeApp fake;
  fake.shell->foreground = 42;
  start_island_typing(*fake.app);
  // If the second start remembered 7, the restore would hand the focus to the island itself
  // instead of the window the user came from.
  fake.shell->foreground = 7;  // the island now has the keyboard
  start_island_typing(*fake.app);  // a second start keeps 42
  EXPECT_TRUE(island_typing_mode());
  EXPECT_EQ(fake.shell->focusable_changes.back(), (test::FakeShell::Focusable{"island", true}));

  end_island_typing(*fake.app, true);
  EXPECT_FALSE(island_typing_mode());
  EXPECT_EQ(fake.shell->activated, std::vector<NativeWindowId>{42});
  EXPECT_EQ(fake.shell->focusable_changes.back(), (test::FakeShell::Focusable{"island", false}));

  end_island_typing(*fake.app, true);  // typing already off: nothing
  EXPECT_EQ(fake.shell->activated.size(), 1u);
}

// Window 7 is the island in the fake shell. When it already has the foreground at the start, there
// is no other window to go back to, so even an end with restore activates nothing.
TEST(IslandTyping, StartedFromTheIslandItselfHasNothingToRestore) {
  test::FakeApp fake;
  fake.shell->foreground = 7;  // the island
  start_island_typing(*fake.app);
  end_island_typing(*fake.app, true);
  EXPECT_TRUE(fake.shell->activated.empty());

  // Now there is a window to go back to, 42, so it is the false argument that keeps the list
  // empty.
  fake.shell->foreground = 42;
  start_island_typing(*fake.app);
  fake.shell->foreground = 7;
  end_island_typing(*fake.app, false);  // without restore
  EXPECT_TRUE(fake.shell->activated.empty());
}

TEST(IslandRectCommand, InvalidValuesAreKeptButMarkedInvalid) {
  struct Case {
    double x, y, width, height;
    bool valid;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // A size of 0 by 0 is valid; a negative size, even -0.5, a NaN position or an infinite width is
  // not.
  const std::vector<Case> cases = {
      {10, 4, 300, 38, true}, {0, 0, 0, 0, true},   {nan, 0, 1, 1, false},
      {0, 0, inf, 1, false},  {0, 0, -1, 1, false}, {0, 0, 1, -0.5, false},
  };
  for (const Case& c : cases) {
    IslandGeometry geometry;
    set_island_rect_impl(geometry, c.x, c.y, c.width, c.height);
    EXPECT_EQ(geometry.pill().valid, c.valid) << c.x << " " << c.width << " " << c.height;
    // Skips the infinite width. A negative one must come back unchanged, since the flag and not
    // the value marks it as unusable.
    if (std::isfinite(c.width)) {
      EXPECT_EQ(geometry.pill().width, c.width);
    }
  }
}

} // namespace
} // namespace pivra
