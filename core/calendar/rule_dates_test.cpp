/*
 * Checks the date sets of single months, weeks and years against known calendar dates. Rules are
 * written as RRULE text and go through parse_rrule, so a parser change can show up here too. Month
 * and year cases compare whole lists, which also pins down order and duplicates.
 */
#include "core/calendar/rule_dates.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

CivilDate d(int y, int m, int day) { return CivilDate{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(day)}; }

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; a
// failed parse is reported and the test goes on with a default rule.
RecurrenceRule rule_of(std::string_view text) {
  auto rule = parse_rrule(text);
  EXPECT_TRUE(rule) << text;
  return rule.value_or(RecurrenceRule{});
}

TEST(MonthRuleDates, SelectsByMonthDayAndByDay) {
  struct Case {
    std::string_view rule;
    int year, month, default_day;
    std::vector<CivilDate> dates;
  };
  // An empty list means the month lacks the day: in February 2024 the Fridays are 2, 9, 16 and 23,
  // so there is no fifth. May 2024 starts on a Wednesday, so none of its first three days is a
  // Monday.
  const std::vector<Case> cases = {
      {"FREQ=MONTHLY;BYMONTHDAY=-1", 2024, 2, 1, {d(2024, 2, 29)}},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", 2023, 2, 1, {d(2023, 2, 28)}},
      {"FREQ=MONTHLY;BYMONTHDAY=31", 2024, 4, 1, {}},
      {"FREQ=MONTHLY;BYDAY=2TU", 2024, 4, 1, {d(2024, 4, 9)}},
      {"FREQ=MONTHLY;BYDAY=-1SU", 2024, 3, 1, {d(2024, 3, 31)}},
      {"FREQ=MONTHLY;BYDAY=-2SU", 2024, 3, 1, {d(2024, 3, 24)}},
      {"FREQ=MONTHLY;BYDAY=5FR", 2024, 2, 1, {}},
      {"FREQ=MONTHLY;BYMONTHDAY=1,2,3;BYDAY=MO", 2024, 4, 1, {d(2024, 4, 1)}},
      {"FREQ=MONTHLY;BYMONTHDAY=1,2,3;BYDAY=MO", 2024, 5, 1, {}},
      {"FREQ=MONTHLY;BYMONTHDAY=15,1,15", 2024, 5, 1, {d(2024, 5, 1), d(2024, 5, 15)}},
      {"FREQ=MONTHLY", 2024, 4, 31, {}},
      {"FREQ=MONTHLY", 2024, 5, 31, {d(2024, 5, 31)}},
      {"FREQ=MONTHLY;BYDAY=SA,SU", 2024, 6, 1,
       {d(2024, 6, 1), d(2024, 6, 2), d(2024, 6, 8), d(2024, 6, 9), d(2024, 6, 15), d(2024, 6, 16), d(2024, 6, 22),
        d(2024, 6, 23), d(2024, 6, 29), d(2024, 6, 30)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(month_rule_dates(rule_of(c.rule), c.year, c.month, c.default_day), c.dates)
        << c.rule << " " << c.year << "-" << c.month;
  }
}

TEST(YearRuleDates, CountsOrdinalsWithinTheYearWithoutMonths) {
  // 1 January 2024 is a Monday, so the twentieth Monday comes 19 * 7 = 133 days later, on 13 May.
  EXPECT_EQ(year_rule_dates(rule_of("FREQ=YEARLY;BYDAY=20MO"), 2024, d(2024, 1, 1)), std::vector{d(2024, 5, 13)});
  EXPECT_EQ(year_rule_dates(rule_of("FREQ=YEARLY;BYDAY=-1MO"), 2024, d(2024, 1, 1)), std::vector{d(2024, 12, 30)});
  // With BYMONTH the -1 counts from the end of March, not from the end of the year.
  EXPECT_EQ(year_rule_dates(rule_of("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"), 2024, d(1970, 3, 29)),
            std::vector{d(2024, 3, 31)});
  EXPECT_EQ(year_rule_dates(rule_of("FREQ=YEARLY"), 2024, d(2020, 2, 29)), std::vector{d(2024, 2, 29)});
  // A start on 29 February has no date in a common year; it does not move to a neighbouring day.
  EXPECT_TRUE(year_rule_dates(rule_of("FREQ=YEARLY"), 2023, d(2020, 2, 29)).empty());
  // Seven months have 31 days, and the shorter ones add nothing.
  EXPECT_EQ(year_rule_dates(rule_of("FREQ=YEARLY;BYMONTHDAY=31"), 2024, d(2024, 1, 1)).size(), 7u);
  // The order and the repeat in BYMONTH survive, and the day comes from the start.
  EXPECT_EQ(year_rule_dates(rule_of("FREQ=YEARLY;BYMONTH=6,1,6"), 2024, d(2020, 3, 5)),
            (std::vector{d(2024, 6, 5), d(2024, 1, 5), d(2024, 6, 5)}));
  EXPECT_TRUE(year_rule_dates(rule_of("FREQ=YEARLY"), kMaxYear + 1, d(2020, 3, 5)).empty());
}

TEST(WeekRuleMatch, UsesWeekdaysWithoutOrdinalsAndMonths) {
  const CivilDate wednesday_start = d(2024, 1, 3);
  EXPECT_TRUE(week_rule_match(rule_of("FREQ=WEEKLY"), wednesday_start, d(2024, 5, 1)));
  EXPECT_FALSE(week_rule_match(rule_of("FREQ=WEEKLY"), wednesday_start, d(2024, 5, 2)));
  // 2 May 2024 is the first Thursday of its month, yet it passes 2TH because weekly rules ignore
  // ordinals.
  EXPECT_TRUE(week_rule_match(rule_of("FREQ=WEEKLY;BYDAY=2TH"), wednesday_start, d(2024, 5, 2)));
  EXPECT_FALSE(week_rule_match(rule_of("FREQ=WEEKLY;BYMONTH=6"), wednesday_start, d(2024, 5, 1)));
}

TEST(WeekdayOnOrBefore, GoesBackToTheWeekday) {
  EXPECT_EQ(weekday_on_or_before(d(2024, 1, 3), Weekday::monday), d(2024, 1, 1));
  EXPECT_EQ(weekday_on_or_before(d(2024, 1, 3), Weekday::sunday), d(2023, 12, 31));
  EXPECT_EQ(weekday_on_or_before(d(2024, 1, 1), Weekday::monday), d(2024, 1, 1));
  const CivilDate first{kMinYear, 1, 1};
  // The weekday asked for would lie six days earlier, before the first supported year, so the date
  // itself is expected back.
  EXPECT_EQ(weekday_on_or_before(first, static_cast<Weekday>((static_cast<int>(weekday_of(first)) + 1) % 7)), first);
}

} // namespace
} // namespace pivra
