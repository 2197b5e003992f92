/*
 * Converts between dates and day numbers counted from 1970-01-01, and builds weekdays, date steps
 * and epoch times on that count. Dates go in through days_from_civil, which does no checks and
 * expects an existing date. They come back through civil_from_days, which refuses day numbers
 * outside the supported years, so add_days and utc_date_time_of_ms give none there too.
 */
#include "core/calendar/civil_date.h"

namespace pivra {

bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days no day of such a month is valid, and the table is not read outside its bounds.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

bool is_valid_date(std::int64_t year, int month, int day) {
  return year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

// Howard Hinnant's days_from_civil / civil_from_days, in 64-bit arithmetic.
std::int64_t days_from_civil(CivilDate date) {
  std::int64_t y = date.year;
  const unsigned m = date.month;
  const unsigned d = date.day;
  // January and February count as part of the year before, which puts the leap day at the end of
  // the year.
  y -= m <= 2;
  // An era is 400 years or 146097 days. Taking off 399 makes the division round down: year -1
  // falls in era -1 as its year 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

namespace {
constexpr std::int64_t kMinDays = -96465292; // -262143-01-01
constexpr std::int64_t kMaxDays = 95026236;  // 262142-12-31
} // namespace

std::optional<CivilDate> civil_from_days(std::int64_t days) {
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections for leap days keep the year within 0 to 399: for the last day, 146096, this is
  // 145999 / 365 = 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  CivilDate out;
  out.year = static_cast<std::int32_t>(y + (m <= 2));
  out.month = static_cast<std::uint8_t>(m);
  out.day = static_cast<std::uint8_t>(d);
  return out;
}

std::optional<CivilDate> add_days(CivilDate date, std::int64_t days) {
  const std::int64_t base = days_from_civil(date);
  // A step longer than the whole range cannot end inside it; refusing it first keeps the sum below
  // from overflowing.
  if (days > kMaxDays - kMinDays || days < kMinDays - kMaxDays) return std::nullopt;
  return civil_from_days(base + days);
}

Weekday weekday_of(CivilDate date) {
  // 1970-01-01 was a Thursday (3 with Monday as 0).
  const std::int64_t days = days_from_civil(date);
  std::int64_t w = (days + 3) % 7;
  // The remainder takes the sign of the dividend: day -4 gives -1, which becomes 6, a Sunday.
  if (w < 0) w += 7;
  return static_cast<Weekday>(w);
}

std::int64_t epoch_seconds(const LocalDateTime& value) {
  return days_from_civil(value.date) * 86400 + value.seconds;
}

std::optional<LocalDateTime> utc_date_time_of_ms(std::int64_t ms) {
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  // Rounds down before 1970: -1 ms becomes day -1 with 86399999 ms, the last millisecond of
  // 1969-12-31.
  if (rest < 0) {
    rest += 86400000;
    days -= 1;
  }
  auto date = civil_from_days(days);
  if (!date) return std::nullopt;
  LocalDateTime out;
  out.date = *date;
  out.seconds = static_cast<std::int32_t>(rest / 1000);
  out.nanos = static_cast<std::uint32_t>(rest % 1000) * 1000000u;
  return out;
}

} // namespace pivra
