/*
 * Pins down how wall-clock times become offsets, onsets and UTC instants. Two helper zones are
 * built from observances, each a start, an offset before and after it, and a yearly rule. The
 * first test asks for the offset in force at a local time, the second for the latest onset of a
 * single observance, and the last for the final milliseconds. The cases crowd around clock
 * changes, where a local time is skipped or happens twice.
 */
#include "core/calendar/zone_time.h"
#include "core/calendar/calendar_testing.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// An empty rule leaves rrule as the default constructor made it, so only the start and any rdates
// added later apply.
ZoneObservance observance(LocalDateTime start, std::int64_t from, std::int64_t to, std::string_view rule) {
  ZoneObservance o;
  o.dtstart = start;
  o.offset_from = from;
  o.offset_to = to;
  if (!rule.empty()) o.rrule = parse_rrule(rule);
  return o;
}

CalendarZone berlin_vtimezone() {
  // Each start is a wall-clock time under its own offset_from. The October onset at 03:00 with
  // 7200 and the March onset at 02:00 with 3600 both fall at 01:00 UTC.
  return CalendarZone{"Europe/Berlin",
                      {observance(clock_at(1970, 10, 25, 3), 7200, 3600, "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU"),
                       observance(clock_at(1970, 3, 29, 2), 3600, 7200, "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU")}};
}

// Eastern time as exported with its 2007 rule change: the old rules end with a
// UTC UNTIL, which is compared with the onset moved by its offset_from.
CalendarZone eastern_vtimezone() {
  // Each UNTIL equals the last onset of its rule, so the bound has to be inclusive: 02:00 on 29
  // October 2006 at -14400 is 06:00 UTC, and 02:00 on 2 April 2006 at -18000 is 07:00 UTC.
  return CalendarZone{
      "Eastern Standard Time",
      {observance(clock_at(1967, 10, 29, 2), -14400, -18000, "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z"),
       observance(clock_at(1987, 4, 5, 2), -18000, -14400, "FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z"),
       observance(clock_at(2007, 3, 11, 2), -18000, -14400, "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU"),
       observance(clock_at(2007, 11, 4, 2), -14400, -18000, "FREQ=YEARLY;BYMONTH=11;BYDAY=1SU")}};
}

TEST(ZoneOffsetAt, ReadsFeedZonesThroughTheirObservances) {
  struct Case {
    CalendarZone zone;
    LocalDateTime local;
    std::int64_t offset;
    std::string_view why;
  };
  // A forward change counts only from the end of its gap: the March onset is 02:00, but 02:30
  // still expects 3600 and 03:00 is the first time with 7200. In autumn the doubled 02:30 takes
  // the earlier, daylight reading. The 1960 row shows that the earliest start decides and not the
  // list order, as Berlin's March start comes second.
  const std::vector<Case> cases = {
      {berlin_vtimezone(), clock_at(2024, 7, 1, 12), 7200, "summer"},
      {berlin_vtimezone(), clock_at(2024, 12, 1, 12), 3600, "winter"},
      {berlin_vtimezone(), clock_at(2024, 3, 31, 2, 30), 3600, "gap: the offset before it"},
      {berlin_vtimezone(), clock_at(2024, 3, 31, 2, 59), 3600, "end of the gap"},
      {berlin_vtimezone(), clock_at(2024, 3, 31, 3, 0), 7200, "daylight from the end of the gap on"},
      {berlin_vtimezone(), clock_at(2024, 3, 31, 1, 59), 3600, "before the gap"},
      {berlin_vtimezone(), clock_at(2024, 10, 27, 2, 30), 7200, "overlap still daylight"},
      {berlin_vtimezone(), clock_at(2024, 10, 27, 3, 0), 3600, "standard from the onset on"},
      {berlin_vtimezone(), clock_at(2025, 1, 1, 0), 3600, "new year looks back into the previous year"},
      {berlin_vtimezone(), clock_at(1960, 1, 1, 0), 3600, "before history: offset_from of the earliest start"},
      {eastern_vtimezone(), clock_at(2006, 3, 20, 12), -18000, "old rules, winter"},
      {eastern_vtimezone(), clock_at(2006, 4, 2, 3), -14400, "old daylight onset"},
      {eastern_vtimezone(), clock_at(2007, 3, 20, 12), -14400, "new daylight from the second Sunday of March"},
      {eastern_vtimezone(), clock_at(2007, 3, 11, 2, 30), -18000, "new rules' gap"},
      {eastern_vtimezone(), clock_at(2007, 10, 30, 12), -14400, "old standard rule stopped by its UTC until"},
      {eastern_vtimezone(), clock_at(2007, 11, 5, 12), -18000, "new standard rule"},
      {eastern_vtimezone(), clock_at(1950, 1, 1, 0), -14400, "before history: earliest observance's offset_from"},
  };
  for (const Case& c : cases) EXPECT_EQ(zone_offset_at(c.zone, c.local), c.offset) << c.zone.tzid << ": " << c.why;
}

TEST(LatestOnset, CombinesStartExtraDatesAndAtMostThreeRuleYears) {
  // The rule's last onset before its UNTIL is 28 March 2021. Asked at the start of 2024, the 2023
  // extra date is later and wins, while the 2030 one is still ahead and is ignored.
  ZoneObservance o = observance(clock_at(2000, 3, 26, 2), 3600, 7200, "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20220101");
  o.rdates = {clock_at(2023, 6, 1, 0), clock_at(2030, 1, 1, 0)};
  EXPECT_EQ(latest_onset(o, clock_at(2021, 12, 31, 23)), clock_at(2021, 3, 28, 2));
  EXPECT_EQ(latest_onset(o, clock_at(2024, 1, 1, 0)), clock_at(2023, 6, 1, 0));
  // One hour before the start there is no onset at all; at the start itself the onset already
  // counts.
  EXPECT_EQ(latest_onset(o, clock_at(2000, 3, 26, 1)), std::nullopt);
  EXPECT_EQ(latest_onset(o, clock_at(2000, 3, 26, 2)), clock_at(2000, 3, 26, 2));
  // The rule is only looked at in the last three years before the until year.
  ZoneObservance old = observance(clock_at(1990, 3, 25, 2), 3600, 7200, "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20000101");
  // The answer lies almost 25 years before the time asked about, so a search counted back from
  // 2024 would miss it.
  EXPECT_EQ(latest_onset(old, clock_at(2024, 1, 1, 0)), clock_at(1999, 3, 28, 2));
}

TEST(LocalToUtc, AppliesUtcZonedAndFloatingOffsets) {
  const std::vector<CalendarZone> zones{berlin_vtimezone()};
  auto new_york = zone_named("America/New_York");
  // Stops the test here on failure, because the pointer is dereferenced in the calls below.
  ASSERT_TRUE(new_york);
  auto make = [](TimeKind kind, std::size_t zone, LocalDateTime local) {
    EventTime t;
    t.kind = kind;
    t.zone = zone;
    t.local = local;
    return t;
  };
  const std::int64_t midnight_2024_03_31 = 1711843200000;
  // A utc time is taken as it stands; neither the zone index nor the New York argument shifts it.
  EXPECT_EQ(local_to_utc(zones, make(TimeKind::utc, 0, clock_at(2024, 3, 31, 0)), *new_york), midnight_2024_03_31);
  EXPECT_EQ(local_to_utc(zones, make(TimeKind::zoned, 0, clock_at(2024, 3, 31, 2, 30)), *new_york),
            midnight_2024_03_31 + 90 * 60000); // in the gap: 03:30 summer time
  EXPECT_EQ(local_to_utc(zones, make(TimeKind::zoned, 0, clock_at(2024, 10, 27, 2, 30)), *new_york),
            1729989000000); // 2024-10-27T00:30Z
  // A floating time is read in the zone passed last. New York is at -4 hours on this date, so its
  // midnight is 04:00 UTC.
  EXPECT_EQ(local_to_utc(zones, make(TimeKind::floating, 0, clock_at(2024, 3, 31, 0)), *new_york),
            midnight_2024_03_31 + 4 * 3600000);
  // Index 5 is past the end of the one-element list, and the result is the same as for a floating
  // time.
  EXPECT_EQ(local_to_utc(zones, make(TimeKind::zoned, 5, clock_at(2024, 3, 31, 0)), *new_york),
            midnight_2024_03_31 + 4 * 3600000);
  // The second zone has no observances and carries a database zone instead. Tokyo is passed as the
  // fallback below, so a wrong use of it would show in the result.
  const std::vector<CalendarZone> with_database{berlin_vtimezone(),
                                                CalendarZone{"America/New_York", {}, new_york}};
  EXPECT_EQ(local_to_utc(with_database, make(TimeKind::zoned, 1, clock_at(2024, 3, 10, 2, 30)), *zone_named("Asia/Tokyo")),
            1710055800000); // 2024-03-10T07:30Z: the gap read in standard time
  EXPECT_EQ(local_to_utc(with_database, make(TimeKind::zoned, 1, clock_at(2024, 11, 3, 1, 30)), *zone_named("Asia/Tokyo")),
            1730611800000); // 2024-11-03T05:30Z: the first of the doubled hour
  EventTime fraction = make(TimeKind::utc, 0, clock_at(2024, 3, 31, 0));
  // 1.999999 ms adds 1 ms: the fraction is cut, not rounded.
  fraction.local.nanos = 1999999;
  EXPECT_EQ(local_to_utc(zones, fraction, *new_york), midnight_2024_03_31 + 1);
}

} // namespace
} // namespace pivra
