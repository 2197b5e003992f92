/*
 * Checks read_observance with a missing or bad required offset, with that offset alone, and with a
 * full set that includes repeated and unreadable values.
 */
#include "core/calendar/zone_observance.h"
#include "core/calendar/calendar_testing.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(ReadObservance, FallsBackForMissingPartsAndDropsWithoutOffsetTo) {
  EXPECT_FALSE(read_observance({{"TZOFFSETFROM", {}, "+0100"}}));
  EXPECT_FALSE(read_observance({{"TZOFFSETTO", {}, "+1"}}));

  auto bare = read_observance({{"TZOFFSETTO", {}, "+0200"}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->offset_from, 7200);
  EXPECT_EQ(bare->offset_to, 7200);
  EXPECT_EQ(bare->dtstart, local_at(1601, 1, 1));
  EXPECT_FALSE(bare->rrule);

  // The first TZOFFSETTO is the one expected. Both RDATE properties feed one list: "bad" vanishes,
  // the date without a time becomes midnight, and the trailing Z does not shift the time.
  auto full = read_observance({
      {"DTSTART", {{"TZID", "X"}}, "19700329T020000"},
      {"TZOFFSETFROM", {}, "+0100"},
      {"TZOFFSETTO", {}, "+0200"},
      {"TZOFFSETTO", {}, "+0500"},
      {"RRULE", {}, "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"},
      {"RDATE", {}, "19800406T020000,bad,19810329"},
      {"RDATE", {}, "19820328T020000Z"},
  });
  ASSERT_TRUE(full);
  EXPECT_EQ(full->offset_from, 3600);
  EXPECT_EQ(full->offset_to, 7200);
  // 7200 is 02:00 as seconds after midnight.
  EXPECT_EQ(full->dtstart, local_at(1970, 3, 29, 7200));
  ASSERT_TRUE(full->rrule);
  EXPECT_EQ(full->rrule->freq, Frequency::yearly);
  EXPECT_EQ(full->rdates, (std::vector<LocalDateTime>{local_at(1980, 4, 6, 7200), local_at(1981, 3, 29), local_at(1982, 3, 28, 7200)}));
}

} // namespace
} // namespace pivra
