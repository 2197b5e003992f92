/*
 * Works out which dates a rule selects in one period: a list for a month or a year, a yes or no
 * per date for a week. year_rule_dates either walks the whole year itself or chooses months and
 * hands each to month_rule_dates. Both walks carry the weekday along with the day and share
 * by_day_selected for the ordinals. COUNT, UNTIL, INTERVAL and BYSETPOS are not applied here.
 */
#include "core/calendar/rule_dates.h"

namespace pivra {

namespace {

int weekday_number(Weekday weekday) { return static_cast<int>(weekday); }

bool month_day_selected(const std::vector<int>& by_month_day, int day, int length) {
  for (int value : by_month_day) {
    // Negative values count back from the month's end: -1 with 29 days names 29 + 1 - 1 = 29. In a
    // 30-day month -31 names day 0 and matches nothing.
    const int named = value > 0 ? value : length + 1 + value;
    if (named == day) return true;
  }
  return false;
}

// `position` counts from 0 within the period and `length` is the period's
// number of days; ordinals count same-weekday days from either end.
bool by_day_selected(const std::vector<WeekdayNumber>& by_day, Weekday weekday, int position, int length) {
  for (const WeekdayNumber& item : by_day) {
    if (item.weekday != weekday) continue;
    if (item.ordinal == 0) return true;
    if (item.ordinal > 0 && item.ordinal == position / 7 + 1) return true;
    // For 24 March, position 23 of 31 days, (31 - 1 - 23) / 7 + 1 = 2, so it is the second such
    // weekday from the end and matches -2.
    if (item.ordinal < 0 && (length - 1 - position) / 7 + 1 == -item.ordinal) return true;
  }
  return false;
}

Weekday advance(Weekday weekday) { return static_cast<Weekday>((weekday_number(weekday) + 1) % 7); }

} // namespace

std::vector<CivilDate> month_rule_dates(const RecurrenceRule& rule, std::int32_t year, int month, int default_day) {
  std::vector<CivilDate> dates;
  if (!is_valid_date(year, month, 1)) return dates;
  const int length = days_in_month(year, month);
  Weekday weekday = weekday_of(CivilDate{year, static_cast<std::uint8_t>(month), 1});
  // The weekday moves in the loop header so that the `continue` lines below cannot leave it behind
  // the day. Each day is visited once, so repeated BYMONTHDAY values add no repeated dates.
  for (int day = 1; day <= length; ++day, weekday = advance(weekday)) {
    if (!rule.by_month_day.empty() && !month_day_selected(rule.by_month_day, day, length)) continue;
    if (!rule.by_day.empty() && !by_day_selected(rule.by_day, weekday, day - 1, length)) continue;
    if (rule.by_month_day.empty() && rule.by_day.empty() && day != default_day) continue;
    dates.push_back(CivilDate{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)});
  }
  return dates;
}

bool week_rule_match(const RecurrenceRule& rule, CivilDate start, CivilDate date) {
  const Weekday weekday = weekday_of(date);
  bool weekday_passes = false;
  if (rule.by_day.empty()) {
    weekday_passes = weekday == weekday_of(start);
  } else {
    for (const WeekdayNumber& item : rule.by_day) {
      // The ordinal is ignored, so 2TH passes on any Thursday.
      if (item.weekday == weekday) weekday_passes = true;
    }
  }
  if (!weekday_passes) return false;
  if (rule.by_month.empty()) return true;
  for (int month : rule.by_month) {
    if (month == date.month) return true;
  }
  return false;
}

std::vector<CivilDate> year_rule_dates(const RecurrenceRule& rule, std::int64_t year, CivilDate start) {
  std::vector<CivilDate> dates;
  // Checked before the cast, which could otherwise change a year too large for 32 bits.
  if (year < kMinYear || year > kMaxYear) return dates;
  const auto y = static_cast<std::int32_t>(year);
  std::vector<int> months;
  if (!rule.by_month.empty()) {
    // Taken in the rule's order with duplicates, so the result may be unsorted and hold a date
    // twice.
    months = rule.by_month;
  } else if (!rule.by_month_day.empty()) {
    for (int month = 1; month <= 12; ++month) months.push_back(month);
  } else if (!rule.by_day.empty()) {
    // With BYDAY alone, ordinals count through the whole year; with BYMONTH they count within each
    // month.
    const int length = is_leap_year(y) ? 366 : 365;
    CivilDate date{y, 1, 1};
    Weekday weekday = weekday_of(date);
    for (int position = 0; position < length; ++position, weekday = advance(weekday)) {
      if (by_day_selected(rule.by_day, weekday, position, length)) dates.push_back(date);
      if (++date.day > days_in_month(y, date.month)) {
        date.day = 1;
        ++date.month;
      }
    }
    return dates;
  } else {
    months.push_back(start.month);
  }
  for (int month : months) {
    for (const CivilDate& date : month_rule_dates(rule, y, month, start.day)) dates.push_back(date);
  }
  return dates;
}

CivilDate weekday_on_or_before(CivilDate date, Weekday weekday) {
  const int back = (weekday_number(weekday_of(date)) - weekday_number(weekday) + 7) % 7;
  // When the step back fails, the given date is returned unchanged.
  return add_days(date, -back).value_or(date);
}

} // namespace pivra
