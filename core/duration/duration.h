#pragma once
// Durations typed by the user and the short texts that show them. A duration
// is a whole number of milliseconds.

#include "core/base/result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pivra {

// Milliseconds, or an Error whose message is worded for the user.
using DurationResult = Result<std::uint64_t>;

// Reads "90", "1.5", "5m", "1h30m", "250ms"... A bare number is seconds.
// Messages quote `text` exactly as given (before trimming).
DurationResult parse_duration(std::string_view text);

// One term: `number` units of `unit_ms` milliseconds, rounded half away from
// zero. `typed` is the user's text, quoted in the out-of-range message.
DurationResult duration_term_ms(double number, double unit_ms, std::string_view typed);

// A bare number as durations read it: a sign, digits with at most one point
// (a digit on at least one side), an exponent; or inf, infinity, nan; in any
// case and independent of the locale. None when `text` is not one.
std::optional<double> parse_decimal_number(std::string_view text);

// "1h 05m", "2m 07s", "59s", "250ms".
std::string format_duration(std::uint64_t ms);

// Report text in whole hours and minutes: "<1m", "7m", "2h", "2h 5m".
std::string format_hours_minutes(std::uint64_t ms);

// Sum of one day's per-application milliseconds (the "apps" map of a day of usage).
std::uint64_t total_ms(const std::map<std::string, std::uint64_t>& apps);

} // namespace pivra
