/*
 * Turns typed durations into whole milliseconds and milliseconds into short texts. Parsing trims
 * and lower-cases the input, tries it as a bare number of seconds, and otherwise reads number and
 * unit pairs from left to right and adds them up. Both ways go through duration_term_ms, which
 * does the range check and the rounding. Failures come back as Error values that quote the text as
 * typed. The formatters drop what is smaller than their last unit and never round up.
 */
#include "core/duration/duration.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <utility>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// Inclusive limit for one term. It is below 2^53, so a double still holds each whole millisecond
// up to it exactly, and the result fits the unsigned integer it is cast to.
constexpr double kTermLimitMs = 1e15;

struct Unit {
  std::string_view word;
  double ms;
};

// Words are compared whole and in lower case, so new entries must be lower-case and their order
// does not matter.
constexpr std::array<Unit, 11> kUnits{{
    {"ms", 1},
    {"s", 1000},
    {"sec", 1000},
    {"secs", 1000},
    {"m", 60000},
    {"min", 60000},
    {"mins", 60000},
    {"h", 3600000},
    {"hr", 3600000},
    {"hrs", 3600000},
    {"d", 86400000},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) {
  std::string out = "'";
  out += text;
  out += "'";
  return out;
}

std::string two_digits(std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Digits with at most one point, at least one digit on either side of it.
bool is_plain_decimal(std::string_view s) {
  std::size_t digits = 0;
  std::size_t points = 0;
  for (char c : s) {
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

// The common decimal number syntax of a bare number (already lower-cased):
// sign, digits and fraction, exponent; or inf, infinity, nan.
bool is_decimal_number(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s == "inf" || s == "infinity" || s == "nan") return true;
  std::size_t i = 0;
  while (i < s.size() && (is_digit(s[i]) || s[i] == '.')) ++i;
  // Refuses an empty or digitless mantissa, such as "." or the start of "e5".
  if (!is_plain_decimal(s.substr(0, i))) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t exponent_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
  // "1e" fails for want of an exponent digit and "1e3s" because text is left over; parse_duration
  // then reads both as terms and reports the unit "e".
  return exponent_digits > 0 && i == s.size();
}

// Converts text already accepted by is_decimal_number, independent of the
// process locale (the desktop program sets one that may use a decimal comma).
double to_double(std::string_view s) {
  std::string_view magnitude = s;
  bool negative = false;
  // The sign is removed only to recognise the words. strtod_l below gets the full text and applies
  // the sign itself.
  if (!magnitude.empty() && (magnitude[0] == '+' || magnitude[0] == '-')) {
    negative = magnitude[0] == '-';
    magnitude.remove_prefix(1);
  }
  if (magnitude == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (magnitude == "inf" || magnitude == "infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // Created on the first call and kept for the life of the process, so later calls reuse it.
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod_l needs a terminated string, and a view into a longer text has no terminator of its
  // own.
  std::string copy(s);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

const Unit* find_unit(std::string_view word) {
  for (const Unit& unit : kUnits) {
    if (unit.word == word) return &unit;
  }
  return nullptr;
}

Error not_valid(std::string_view typed) { return {quoted(typed) + " is not a valid duration"}; }

} // namespace

std::optional<double> parse_decimal_number(std::string_view text) {
  const std::string lowered = ascii_lower(text);
  if (!is_decimal_number(lowered)) return std::nullopt;
  return to_double(lowered);
}

DurationResult duration_term_ms(double number, double unit_ms, std::string_view typed) {
  const double value = number * unit_ms;
  // The test comes before rounding, so -0.1 ms is refused and not rounded to 0, while -0.0 passes
  // because it is not less than 0. These checks also keep the cast below defined, as NaN, negative
  // or huge values would not be.
  if (std::isnan(value) || std::isinf(value) || value < 0 || value > kTermLimitMs) {
    return Error{quoted(typed) + " is out of range"};
  }
  return static_cast<std::uint64_t>(std::round(value));
}

DurationResult parse_duration(std::string_view text) {
  const std::string lowered = ascii_lower(trim_white_space(text));
  if (lowered.empty()) return Error{"empty duration"};
  // Has to come before the loop, which knows neither signs nor exponents: "1e3" is 1000 seconds
  // only because it is caught here.
  if (is_decimal_number(lowered)) return duration_term_ms(to_double(lowered), 1000, text);

  const std::string_view rest = lowered;
  std::uint64_t total = 0;
  std::size_t pos = 0;
  // For "1h30m" the first pass reads "1" and "h" and adds 3600000, then moves to position 2; the
  // second reads "30" and "m" and adds 1800000, giving 5400000.
  while (pos < rest.size()) {
    std::size_t number_end = pos;
    while (number_end < rest.size() && (is_digit(rest[number_end]) || rest[number_end] == '.')) ++number_end;
    // Checked before the number's form, so "1.2.3" is reported as missing a unit and not as
    // invalid.
    if (number_end == rest.size()) return Error{quoted(text) + " is missing a unit (s, m, h)"};
    // Can only happen on the first term, since a unit ends just where a digit or point begins.
    if (number_end == pos) return not_valid(text);
    const std::string_view number = rest.substr(pos, number_end - pos);
    if (!is_plain_decimal(number)) return not_valid(text);

    // The unit runs up to the next digit or point, so spaces and signs become part of the word:
    // "5m-1s" yields "m-".
    std::size_t unit_end = number_end;
    while (unit_end < rest.size() && !is_digit(rest[unit_end]) && rest[unit_end] != '.') ++unit_end;
    const std::string_view word = rest.substr(number_end, unit_end - number_end);
    const Unit* unit = find_unit(word);
    if (unit == nullptr) return Error{"unknown unit " + quoted(word) + " in " + quoted(text)};

    DurationResult term = duration_term_ms(to_double(number), unit->ms, text);
    if (!term) return term.take_error();
    total += *term;
    pos = unit_end;
  }
  return total;
}

std::string format_duration(std::uint64_t ms) {
  // 90061000 ms is 90061 s: 25 full hours, then 90061 % 3600 = 61 s, which is 1 minute, so "25h
  // 01m". Hours are not folded into days.
  if (ms >= 3600000) return std::to_string(ms / 3600000) + "h " + two_digits((ms / 1000) % 3600 / 60) + "m";
  if (ms >= 60000) return std::to_string(ms / 60000) + "m " + two_digits((ms / 1000) % 60) + "s";
  if (ms >= 1000) return std::to_string(ms / 1000) + "s";
  return std::to_string(ms) + "ms";
}

std::string format_hours_minutes(std::uint64_t ms) {
  const std::uint64_t minutes = (ms / 60000) % 60;
  const std::uint64_t hours = ms / 3600000;
  if (ms >= 3600000) {
    std::string text = std::to_string(hours) + "h";
    // Minutes are left out when zero and are not padded, unlike in format_duration.
    if (minutes != 0) text += " " + std::to_string(minutes) + "m";
    return text;
  }
  if (ms / 60000 == 0) return "<1m";
  return std::to_string(ms / 60000) + "m";
}

std::uint64_t total_ms(const std::map<std::string, std::uint64_t>& apps) {
  std::uint64_t sum = 0;
  for (const auto& [name, ms] : apps) sum += ms;
  return sum;
}

} // namespace pivra
