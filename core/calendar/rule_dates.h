#pragma once
// The date sets of one period of a recurrence rule: a month, a week or a year.

#include <optional>
#include <vector>

#include "core/calendar/civil_date.h"
#include "core/calendar/recurrence_rule.h"

namespace pivra {

// Dates of the month that BYMONTHDAY and BYDAY select, ascending; with neither,
// the default day alone (nothing when the month is shorter).
std::vector<CivilDate> month_rule_dates(const RecurrenceRule& rule, std::int32_t year, int month, int default_day);
// Whether `date` passes BYDAY (weekdays only; the start's weekday without one)
// and BYMONTH.
bool week_rule_match(const RecurrenceRule& rule, CivilDate start, CivilDate date);
// Dates of the year that BYMONTH, BYMONTHDAY and BYDAY select.
std::vector<CivilDate> year_rule_dates(const RecurrenceRule& rule, std::int64_t year, CivilDate start);
// The latest date on or before `date` that falls on `weekday`.
CivilDate weekday_on_or_before(CivilDate date, Weekday weekday);

} // namespace pivra
