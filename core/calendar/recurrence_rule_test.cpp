/*
 * Feeds whole RRULE strings to parse_rrule and checks the resulting fields. The tests separate
 * three outcomes: no rule at all, a rule marked unsupported, and a rule whose odd value was
 * quietly replaced by a default. The last test covers the end-date forms and repeated parts.
 */
#include "core/calendar/recurrence_rule.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

using W = Weekday;

// A bare "FREQ" has no '=', so it is skipped as a part and counts as missing, like the empty text.
TEST(ParseRrule, NeedsAFreqPart) {
  EXPECT_FALSE(parse_rrule("BYDAY=MO;INTERVAL=2"));
  EXPECT_FALSE(parse_rrule(""));
  EXPECT_FALSE(parse_rrule("FREQ"));
}

TEST(ParseRrule, ReadsTheSupportedParts) {
  auto weekly = parse_rrule("FREQ=WEEKLY;BYDAY=MO,WE");
  ASSERT_TRUE(weekly);
  EXPECT_EQ(weekly->freq, Frequency::weekly);
  EXPECT_EQ(weekly->interval, 1u);
  EXPECT_EQ(weekly->by_day, (std::vector<WeekdayNumber>{{0, W::monday}, {0, W::wednesday}}));
  EXPECT_FALSE(weekly->count);
  EXPECT_FALSE(weekly->until);
  EXPECT_FALSE(weekly->unsupported);
  EXPECT_EQ(weekly->wkst, W::monday);

  // Spaces, lower case, an unknown name, an empty part and a part without '=' must all pass
  // without setting the flag.
  auto lower = parse_rrule(" freq = monthly ; byday = -1fr ; wkst=su;x-name=1;;novalue");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->freq, Frequency::monthly);
  EXPECT_EQ(lower->by_day, (std::vector<WeekdayNumber>{{-1, W::friday}}));
  EXPECT_EQ(lower->wkst, W::sunday);
  EXPECT_FALSE(lower->unsupported);

  // Lists keep their order and duplicates, as 3,10,3 shows. One leading plus is accepted on each
  // number, and BYDAY takes several.
  auto lists = parse_rrule("FREQ=YEARLY;BYMONTH=+3,10,3;BYMONTHDAY=-1,+15;BYSETPOS=-366,2;BYDAY=++2TU;COUNT=+7;INTERVAL=+4");
  ASSERT_TRUE(lists);
  EXPECT_EQ(lists->by_month, (std::vector<int>{3, 10, 3}));
  EXPECT_EQ(lists->by_month_day, (std::vector<int>{-1, 15}));
  EXPECT_EQ(lists->by_set_pos, (std::vector<int>{-366, 2}));
  EXPECT_EQ(lists->by_day, (std::vector<WeekdayNumber>{{2, W::tuesday}}));
  EXPECT_EQ(lists->count, 7u);
  EXPECT_EQ(lists->interval, 4u);
  EXPECT_FALSE(lists->unsupported);
}

TEST(ParseRrule, MarksWhatItCannotReadOrDoesNotImplement) {
  struct Case {
    std::string_view text;
    bool unsupported;
  };
  // HOURLY expects no mark because it shows only as Frequency::other, checked after the loop. Bad
  // INTERVAL and WKST values expect none either, since they fall back to 1 and Monday.
  const Case cases[] = {
      {"FREQ=HOURLY", false},
      {"FREQ=DAILY;BYHOUR=9", true},
      {"FREQ=YEARLY;BYYEARDAY=100", true},
      {"FREQ=YEARLY;BYWEEKNO=20", true},
      {"FREQ=DAILY;BYMINUTE=0", true},
      {"FREQ=DAILY;BYSECOND=0", true},
      {"FREQ=MONTHLY;BYMONTHDAY=0,15", true},
      {"FREQ=MONTHLY;BYMONTHDAY=32", true},
      {"FREQ=MONTHLY;BYDAY=+MO", true},
      {"FREQ=MONTHLY;BYDAY=0MO", true},
      {"FREQ=MONTHLY;BYDAY=54MO", true},
      {"FREQ=MONTHLY;BYDAY=M", true},
      {"FREQ=YEARLY;BYMONTH=13", true},
      {"FREQ=YEARLY;BYMONTH=-1", true},
      {"FREQ=MONTHLY;BYSETPOS=367", true},
      {"FREQ=DAILY;COUNT=-1", true},
      {"FREQ=DAILY;COUNT=", true},
      {"FREQ=DAILY;COUNT=+", true},
      {"FREQ=DAILY;COUNT=4294967296", true},
      {"FREQ=DAILY;UNTIL=tomorrow", true},
      {"FREQ=WEEKLY;INTERVAL=0", false},
      {"FREQ=WEEKLY;INTERVAL=-2", false},
      {"FREQ=WEEKLY;WKST=XX", false},
      {"FREQ=DAILY;BYDAY=,,MO,", false},
  };
  for (const Case& c : cases) {
    auto rule = parse_rrule(c.text);
    // Stops the test before the rule is dereferenced and names the text that failed.
    ASSERT_TRUE(rule) << c.text;
    EXPECT_EQ(rule->unsupported, c.unsupported) << c.text;
  }
  EXPECT_EQ(parse_rrule("FREQ=HOURLY")->freq, Frequency::other);
  EXPECT_EQ(parse_rrule("FREQ=WEEKLY;INTERVAL=0")->interval, 1u);
  EXPECT_EQ(parse_rrule("FREQ=WEEKLY;INTERVAL=-2")->interval, 1u);
  EXPECT_EQ(parse_rrule("FREQ=WEEKLY;WKST=XX")->wkst, W::monday);
  // The refused 0 marks the rule, yet the good item beside it is kept.
  EXPECT_EQ(parse_rrule("FREQ=MONTHLY;BYMONTHDAY=0,15")->by_month_day, (std::vector<int>{15}));
  // A count of zero is a value of its own, different from having no count.
  EXPECT_EQ(parse_rrule("FREQ=DAILY;COUNT=0")->count, 0u);
  // The largest 32-bit value still fits; one more is in the table above as a failure.
  EXPECT_EQ(parse_rrule("FREQ=DAILY;COUNT=4294967295")->count, 4294967295u);
}

TEST(ParseRrule, ReadsTheThreeFormsOfUntilAndLaterPartsWin) {
  auto date = parse_rrule("FREQ=DAILY;UNTIL=20240131");
  ASSERT_TRUE(date && date->until);
  EXPECT_EQ(date->until->kind, UntilKind::date);
  EXPECT_EQ(date->until->value.date, (CivilDate{2024, 1, 31}));
  auto utc = parse_rrule("FREQ=DAILY;UNTIL=20240131T235959Z");
  ASSERT_TRUE(utc && utc->until);
  EXPECT_EQ(utc->until->kind, UntilKind::utc);
  // 23 * 3600 + 59 * 60 + 59 = 86399 seconds after midnight.
  EXPECT_EQ(utc->until->value.seconds, 86399);
  auto floating = parse_rrule("FREQ=DAILY;UNTIL=20240131T235959");
  ASSERT_TRUE(floating && floating->until);
  EXPECT_EQ(floating->until->kind, UntilKind::floating);

  // The unreadable second UNTIL clears the first and sets the flag, the later FREQ wins, and the
  // two BYDAY parts add up to two entries.
  auto cleared = parse_rrule("FREQ=DAILY;UNTIL=20240131;UNTIL=bad;FREQ=weekly;BYDAY=MO;BYDAY=TU");
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->until);
  EXPECT_TRUE(cleared->unsupported);
  EXPECT_EQ(cleared->freq, Frequency::weekly);
  EXPECT_EQ(cleared->by_day.size(), 2u);
}

} // namespace
} // namespace pivra
