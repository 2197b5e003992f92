/*
 * Checks that day numbers survive the way to a date and back, up to both ends of the supported
 * range.
 */
#include "core/calendar/civil_date.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

CivilDate d(int y, int m, int day) { return CivilDate{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(day)}; }

TEST(CivilDate, RoundTripsDaysAcrossTheRange) {
  // The first and last values are the ends of the range; -719468 is 0000-03-01, where the
  // conversion's own count begins.
  for (std::int64_t days : {-96465292LL, -719468LL, -1LL, 0LL, 19723LL, 2932896LL, 95026236LL}) {
    auto date = civil_from_days(days);
    ASSERT_TRUE(date) << days;
    EXPECT_EQ(days_from_civil(*date), days);
  }
  EXPECT_FALSE(civil_from_days(-96465293));
  EXPECT_FALSE(civil_from_days(95026237));
  EXPECT_EQ(weekday_of(d(2024, 1, 1)), Weekday::monday);
  EXPECT_EQ(weekday_of(d(1969, 12, 31)), Weekday::wednesday);
  EXPECT_EQ(utc_date_time_of_ms(-1), (LocalDateTime{d(1969, 12, 31), 86399, 999000000}));
}

} // namespace
} // namespace pivra
