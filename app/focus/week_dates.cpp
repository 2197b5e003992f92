#include "app/focus/week_dates.h"

#include <fmt/format.h>

#include "app/focus/day_key.h"

namespace pivra {
namespace {

CivilDate days_after(CivilDate date, std::int64_t days) {
  // Dates handled here come from the clock or from day keys: far inside the
  // supported range, so the date itself is the only fallback ever needed.
  return add_days(date, days).value_or(date);
}

} // namespace

CivilDate week_start(CivilDate date) { return days_after(date, -static_cast<std::int64_t>(weekday_of(date))); }

std::array<std::string, 7> week_day_keys(CivilDate monday) {
  std::array<std::string, 7> keys;
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = day_key(days_after(monday, static_cast<std::int64_t>(i)));
  return keys;
}

std::array<CivilDate, 2> previous_week_starts(CivilDate date) {
  const CivilDate monday = week_start(date);
  return {days_after(monday, -7), days_after(monday, -14)};
}

std::string iso_week_key(CivilDate date) {
  // The week belongs to the year of its Thursday.
  const CivilDate thursday = days_after(week_start(date), 3);
  const std::int64_t first_day = days_from_civil(CivilDate{thursday.year, 1, 1});
  const std::int64_t week = (days_from_civil(thursday) - first_day) / 7 + 1;
  return fmt::format("{:04}-W{:02}", thursday.year, week);
}

} // namespace pivra
