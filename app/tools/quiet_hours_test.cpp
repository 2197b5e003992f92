/*
 * Checks the window, the switching rule and the loop without real waiting. QuietNight stores a
 * window in a temporary settings file, and round_at sets its clock, runs one round and returns the
 * do-not-disturb state that results. The edges live in QuietNight, so the rounds of a test build
 * on each other and their order matters. The loop tests replace clock.sleep, which records what it
 * was asked and ends the loop.
 */
#include "app/tools/quiet_hours.h"

#include <gtest/gtest.h>

#include <atomic>

#include "app/settings/settings_store.h"
#include "app/tools/tools_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {
namespace {

TEST(QuietHours, InsideTheWindow) {
  struct Case {
    QuietHours quiet;
    std::uint32_t minute;
    bool inside;
  };
  // Minutes after midnight: 22:00 to 07:00, and 09:00 to 17:00. The rows hold the start minute to
  // be inside and the end minute outside.
  const QuietHours night{true, 1320, 420};
  const QuietHours day{true, 540, 1020};
  for (const Case& c : {Case{night, 23 * 60 + 30, true}, Case{night, 6 * 60 + 59, true}, Case{night, 7 * 60, false},
                        Case{night, 21 * 60 + 59, false}, Case{night, 22 * 60, true}, Case{day, 9 * 60, true},
                        Case{day, 17 * 60, false}, Case{day, 8 * 60 + 59, false},
                        Case{{false, 1320, 420}, 23 * 60, false}, Case{{true, 600, 600}, 600, false}}) {
    SCOPED_TRACE(testing::Message() << c.quiet.start << "-" << c.quiet.end << " at " << c.minute);
    EXPECT_EQ(inside_quiet_hours(c.quiet, c.minute), c.inside);
  }
}

// Quiet hours 22:00 to 07:00 in UTC, a clock the test sets, and rounds the
// test runs one at a time.
struct QuietNight {
  TempFolder folder;
  SettingsStore settings{folder / "settings.json", Settings{}};
  ToolsIsland island;
  std::atomic<std::uint64_t> now{0};
  // The first function holds `this`, so the object must stay where it was built; the atomic member
  // already rules out copying it.
  QuietHoursClock clock{[this] { return now.load(); }, named_local_zone("UTC"), [](bool) { return false; }};
  QuietHoursEdges edges;

  QuietNight() {
    Settings quiet = snapshot_settings(settings);
    quiet.quiet_hours = {true, 22 * 60, 7 * 60};
    EXPECT_TRUE(write_settings(settings, quiet).ok());
  }

  // A round at hh:mm on 2026-03-10 (or the next day with `day` 1).
  bool round_at(int hour, int minute, int day = 0) {
    // The constant is 2026-03-10 00:00 UTC in milliseconds. 07:00 with `day` 1 adds (24 + 7) * 60
    // = 1860 minutes.
    now = 1'773'100'800'000ull + static_cast<std::uint64_t>(((day * 24 + hour) * 60 + minute) * 60'000ll);
    quiet_hours_round(edges, settings, *island.tools, clock);
    return island.tools->status().dnd;
  }
};

TEST(QuietHours, FirstRoundSwitchesOnOnlyInsideTheWindow) {
  QuietNight late;
  EXPECT_TRUE(late.round_at(23, 0));
  EXPECT_EQ(late.island.tools_events().size(), 1u);

  QuietNight noon;
  EXPECT_FALSE(noon.round_at(12, 0));
  EXPECT_TRUE(noon.island.tools_events().empty());
  EXPECT_TRUE(noon.round_at(22, 0));
  EXPECT_FALSE(noon.round_at(7, 0, 1));
}

TEST(QuietHours, AManualSwitchHoldsUntilTheNextBoundary) {
  QuietNight night;
  EXPECT_TRUE(night.round_at(23, 0));
  night.island.tools->apply_dnd(false);  // by hand
  // 23:01 and 06:59 are inside, as the look at 23:00 was, so no edge is reported and the manual
  // value stands.
  EXPECT_FALSE(night.round_at(23, 1));
  EXPECT_FALSE(night.round_at(6, 59, 1));
  EXPECT_FALSE(night.round_at(7, 0, 1));
  night.island.tools->apply_dnd(true);  // by hand, in the day
  // The last look, at 07:00, was outside, and so are 12:00 and 21:59; the value set by hand stays.
  EXPECT_TRUE(night.round_at(12, 0, 1));
  EXPECT_TRUE(night.round_at(21, 59, 1));
  EXPECT_TRUE(night.round_at(22, 0, 1));
}

TEST(QuietHours, SwitchingThemOffInsideTheWindowCountsAsLeavingIt) {
  QuietNight night;
  EXPECT_TRUE(night.round_at(23, 0));
  Settings off = snapshot_settings(night.settings);
  // With the flag off inside_quiet_hours returns false even at 23:01, and the change from true to
  // false is an edge that switches off.
  off.quiet_hours.enabled = false;
  ASSERT_TRUE(write_settings(night.settings, off).ok());
  EXPECT_FALSE(night.round_at(23, 1));
}

TEST(QuietHours, TheLoopRunsARoundBeforeEverySleep) {
  QuietNight night;
  night.now = 1'773'100'800'000ull + 23 * 3'600'000ull;
  std::vector<bool> sleeps;
  night.clock.sleep = [&sleeps](bool timed) {
    sleeps.push_back(timed);
    // False on the third sleep ends the loop after three rounds.
    return sleeps.size() < 3;
  };
  run_quiet_hours(night.settings, *night.island.tools, night.clock);
  EXPECT_EQ(sleeps, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(night.island.tools->status().dnd);
  // The clock stands at 23:00 throughout, so only the first of the three rounds switches.
  EXPECT_EQ(night.island.tools_events().size(), 1u);
}

// Off, or with a window of no length, only a settings save can make a round
// switch: the thread sleeps until one.
TEST(QuietHours, WithoutAWindowTheLoopSleepsUntilTheSettingsChange) {
  for (const QuietHours quiet : {QuietHours{false, 22 * 60, 7 * 60}, QuietHours{true, 9 * 60, 9 * 60}}) {
    QuietNight night;
    Settings changed = snapshot_settings(night.settings);
    changed.quiet_hours = quiet;
    ASSERT_TRUE(write_settings(night.settings, changed).ok());
    EXPECT_FALSE(night.round_at(23, 0));
    std::vector<bool> sleeps;
    night.clock.sleep = [&sleeps](bool timed) {
      sleeps.push_back(timed);
      return false;
    };
    run_quiet_hours(night.settings, *night.island.tools, night.clock);
    // One sleep, asked for without a time limit.
    EXPECT_EQ(sleeps, std::vector<bool>{false}) << quiet.enabled;
  }
}

} // namespace
} // namespace pivra::test
