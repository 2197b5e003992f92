/*
 * Feeds the watch invented times counted from a zero time point, so nothing here waits for real
 * time, and checks the wording that http_too_slow builds from a floor and a measured speed.
 */
#include "app/http/speed_floor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/http/http_client.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// In the second case the start sample is still the base at 10 s, giving about 5,000 bytes/s. At 11
// s the 1 s sample becomes the base, leaving 3 bytes over 10 s.
TEST(SpeedWatch, FailsOnceTheLastWindowAveragedUnderTheFloor) {
  struct Step {
    std::chrono::milliseconds at;
    std::uint64_t received;
    bool too_slow;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A floor of 1,000 bytes a second over 10 s.
  const Case cases[] = {
      {"a byte now and then: once a whole window has passed",
       {{1s, 1, false}, {5s, 2, false}, {9999ms, 3, false}, {10s, 4, true}}},
      {"a fast start does not pay for a slow middle",
       {{1s, 50'000, false}, {2s, 50'001, false}, {10s, 50'002, false}, {11s, 50'003, true}}},
      {"a steady line just over the floor runs on",
       {{5s, 5'100, false}, {10s, 10'200, false}, {15s, 15'300, false}, {20s, 20'400, false}, {60s, 61'200, false}}},
      {"a slow window followed by a fast burst keeps going",
       {{5s, 10, false}, {9s, 9'500, false}, {10s, 10'000, false}, {15s, 15'000, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpeedWatch::Clock::time_point start{};
    SpeedWatch watch(HttpSpeedFloor{1000, 10s}, start);
    for (const Step& step : c.steps) {
      // The steps share one watch and must run in order, because earlier samples decide later
      // verdicts.
      EXPECT_EQ(watch.too_slow(start + step.at, step.received).has_value(), step.too_slow) << step.at.count() << " ms";
    }
  }
}

TEST(SpeedWatch, TheFailureNamesTheSpeedAndTheFloor) {
  // 3 bytes over 60 s is 0.05 bytes/s; below, 30,720 over 60 s is 512.
  EXPECT_EQ(http_too_slow(HttpSpeedFloor{1024, 60s}, MeasuredSpeed{3, 60s}).message,
            "too slow: 0.05 bytes/s over the last 60 s, under the 1 KiB/s needed");
  EXPECT_EQ(http_too_slow(HttpSpeedFloor{1024, 60s}, MeasuredSpeed{30'720, 60s}).message,
            "too slow: 512 bytes/s over the last 60 s, under the 1 KiB/s needed");
}

} // namespace
} // namespace pivra
