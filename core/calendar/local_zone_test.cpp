/*
 * Checks zone arithmetic against the real time-zone database, in both directions: wall clock to
 * offset, and instant to wall clock. Tables of cases sit close to clock changes, where a wrong
 * choice shows as a different offset or hour. Two further tests cover looking up zones by exact
 * name and finding a zone name at the end of a longer TZID.
 */
#include "core/calendar/local_zone.h"
#include "core/calendar/calendar_testing.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(LocalOffset, FollowsTheSystemZoneRulesForGapsOverlapsAndHistory) {
  struct Case {
    std::string_view zone;
    LocalDateTime local;
    std::int64_t offset;
    std::string_view why;
  };
  // Lord Howe moves by 1800 seconds only, so 02:15 is inside its gap and 01:45 inside its overlap.
  // Apia goes from -36000 to 50400, a jump of 86400 that removes a whole day: noon on the missing
  // 30 December, read with -36000, is 22:00Z, which is noon on the 31st there.
  const Case cases[] = {
      {"Europe/Berlin", clock_at(2024, 7, 1, 12), 7200, "summer"},
      {"Europe/Berlin", clock_at(2024, 12, 1, 12), 3600, "winter"},
      {"Europe/Berlin", clock_at(2024, 3, 31, 2, 30), 3600, "spring gap: the offset before it, so 03:30 summer time"},
      {"Europe/Berlin", clock_at(2024, 3, 31, 1, 59), 3600, "just before the gap"},
      {"Europe/Berlin", clock_at(2024, 3, 31, 3, 0), 7200, "just after the gap"},
      {"Europe/Berlin", clock_at(2024, 10, 27, 2, 30), 7200, "autumn overlap takes the earlier instant"},
      {"Europe/Berlin", clock_at(2024, 10, 27, 3, 0), 3600, "after the overlap"},
      {"Europe/Berlin", clock_at(1800, 1, 1, 12), 3208, "before the zone's history: local mean time"},
      {"America/New_York", clock_at(2024, 1, 15, 9), -18000, "winter"},
      {"America/New_York", clock_at(2024, 3, 10, 2, 30), -18000, "spring gap"},
      {"America/New_York", clock_at(2024, 11, 3, 1, 30), -14400, "autumn overlap"},
      {"Australia/Lord_Howe", clock_at(2024, 10, 6, 2, 15), 37800, "half-hour spring gap"},
      {"Australia/Lord_Howe", clock_at(2024, 4, 7, 1, 45), 39600, "half-hour autumn overlap"},
      {"Australia/Lord_Howe", clock_at(2024, 4, 7, 2, 0), 37800, "after the overlap"},
      {"Pacific/Apia", clock_at(2011, 12, 29, 12), -36000, "the day before the skipped day"},
      {"Pacific/Apia", clock_at(2011, 12, 30, 12), -36000, "a missing day reads as the day before went on"},
      {"Pacific/Apia", clock_at(2011, 12, 31, 12), 50400, "the day after"},
  };
  for (const Case& c : cases) {
    auto zone = zone_named(c.zone);
    // Fatal, since the zone is dereferenced next; it ends the whole test, not just this case.
    ASSERT_TRUE(zone);
    EXPECT_EQ(local_offset(c.local, *zone), c.offset) << c.zone << ": " << c.why;
  }
}

TEST(LocalDateTimeOfMs, InstantsReadOnTheZonesWallClock) {
  struct Case {
    std::string_view zone;
    std::int64_t ms;
    LocalDateTime local;
  };
  // The first two instants are one second apart, but the wall clock goes from 01:59:59 to
  // 03:00:00.
  const Case cases[] = {
      {"Europe/Berlin", 1711846799000, clock_at(2024, 3, 31, 1, 59)},   // 00:59:59Z, just before the gap
      {"Europe/Berlin", 1711846800000, clock_at(2024, 3, 31, 3, 0)},    // 01:00Z, the clocks jump
      {"Europe/Berlin", 1729990800000, clock_at(2024, 10, 27, 2, 0)},   // 01:00Z, the second 02:00
      {"America/New_York", 1704085199000, clock_at(2023, 12, 31, 23, 59)},
      {"Pacific/Apia", 1325239200000, clock_at(2011, 12, 31, 0, 0)},    // the skipped 30 December
  };
  for (const Case& c : cases) {
    auto zone = zone_named(c.zone);
    ASSERT_TRUE(zone);
    std::optional<LocalDateTime> local = local_date_time_of_ms(c.ms, *zone);
    ASSERT_TRUE(local) << c.zone;
    LocalDateTime expected = c.local;
    // The table gives times to the minute. The offsets used here are whole minutes, so the seconds
    // match those of the instant: 1711846799 leaves 59.
    expected.seconds += static_cast<std::int32_t>((c.ms / 1000) % 60);
    EXPECT_EQ(*local, expected) << c.zone << " " << c.ms;
  }
}

TEST(NamedLocalZone, UnknownNamesGiveNoZone) {
  EXPECT_EQ(named_local_zone("Mars/Base"), nullptr);
  // The match is case-sensitive.
  EXPECT_EQ(named_local_zone("europe/berlin"), nullptr);
  // The machine's zone falls back to UTC, so it is never null.
  EXPECT_NE(current_local_zone(), nullptr);
}

TEST(TzidZoneName, FindsTheLongestZoneNameAfterAPrefix) {
  // A trailing slash defeats the match: "Europe/Berlin/" is cut to "Berlin/" and then to nothing.
  // A name without a slash gets a single try, and the empty text gets none.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {"/Europe/Berlin", "Europe/Berlin"},
      {"/mozilla.org/20070129_1/Europe/Berlin", "Europe/Berlin"},
      {"/softwarestudio.org/Olson_20011030_5/America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
      {"/citadel.org/20190914_1/Asia/Tokyo", "Asia/Tokyo"},
      {"Mars/Olympus_Mons", std::nullopt},
      {"W. Europe Standard Time", std::nullopt},
      {"Europe/Berlin/", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"../../etc/passwd", std::nullopt},
  };
  for (const auto& [tzid, name] : cases) EXPECT_EQ(tzid_zone_name(tzid), name) << tzid;
}

} // namespace
} // namespace pivra
