#pragma once
// Proleptic Gregorian dates and wall-clock date-times, the common currency of
// the calendar reader. Arithmetic refuses to leave the supported year range so
// that hostile feeds (a COUNT walked for thousands of years) end cleanly.

#include <compare>
#include <cstdint>
#include <optional>

namespace pivra {

enum class Weekday : std::uint8_t { monday = 0, tuesday, wednesday, thursday, friday, saturday, sunday };

struct CivilDate {
  std::int32_t year = 1970;
  std::uint8_t month = 1; // 1 to 12
  std::uint8_t day = 1;   // 1 to 31
  auto operator<=>(const CivilDate&) const = default;
};

// A wall-clock date-time: date, seconds since midnight, and a fraction of a
// second in nanoseconds (always 0 for values read from a feed).
struct LocalDateTime {
  CivilDate date;
  std::int32_t seconds = 0; // 0 to 86399
  std::uint32_t nanos = 0;
  auto operator<=>(const LocalDateTime&) const = default;
};

inline constexpr std::int32_t kMinYear = -262143;
inline constexpr std::int32_t kMaxYear = 262142;

bool is_leap_year(std::int64_t year);
bool is_valid_date(std::int64_t year, int month, int day);
int days_in_month(std::int64_t year, int month);

// Days since 1970-01-01 (negative before it).
std::int64_t days_from_civil(CivilDate date);
// The date that many days after 1970-01-01, or none outside the year range.
std::optional<CivilDate> civil_from_days(std::int64_t days);
std::optional<CivilDate> add_days(CivilDate date, std::int64_t days);
Weekday weekday_of(CivilDate date);

// Seconds since the Unix epoch of a date-time read as UTC (fraction dropped).
std::int64_t epoch_seconds(const LocalDateTime& value);
// The UTC date-time of a Unix millisecond instant, or none outside the year range.
std::optional<LocalDateTime> utc_date_time_of_ms(std::int64_t ms);

} // namespace pivra
