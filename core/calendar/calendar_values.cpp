/*
 * Turns short pieces of iCalendar text into dates, clock times, weekdays and offsets. The readers
 * build on each other: parse_digits takes fixed-width fields, parse_date_text checks them against
 * the calendar, parse_date_time_text adds a clock, and parse_until tries a date-time before a
 * plain date. White space is trimmed for weekdays, UNTIL values and offsets; the other readers
 * need their exact text.
 */
#include "core/calendar/calendar_values.h"

#include "core/calendar/ascii_text.h"
#include "core/text/unicode.h"

namespace pivra {

std::optional<std::uint32_t> parse_digits(std::string_view text, std::size_t count) {
  // Nine digits at most keep the value within 32 bits. Bytes after the first count are not looked
  // at, so callers check the full length themselves.
  if (text.size() < count || count > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_ascii_digit(text[i])) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return value;
}

std::optional<CivilDate> parse_date_text(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  auto year = parse_digits(text.substr(0, 4), 4);
  auto month = parse_digits(text.substr(4, 2), 2);
  auto day = parse_digits(text.substr(6, 2), 2);
  if (!year || !month || !day) return std::nullopt;
  if (!is_valid_date(*year, static_cast<int>(*month), static_cast<int>(*day))) return std::nullopt;
  CivilDate date;
  date.year = static_cast<std::int32_t>(*year);
  date.month = static_cast<std::uint8_t>(*month);
  date.day = static_cast<std::uint8_t>(*day);
  return date;
}

std::optional<LocalDateTime> parse_date_time_text(std::string_view text) {
  const std::size_t t = text.find_first_of("Tt");
  if (t == std::string_view::npos) return std::nullopt;
  auto date = parse_date_text(text.substr(0, t));
  if (!date) return std::nullopt;
  const std::string_view clock = text.substr(t + 1);
  if (clock.size() != 4 && clock.size() != 6) return std::nullopt;
  auto hours = parse_digits(clock.substr(0, 2), 2);
  auto minutes = parse_digits(clock.substr(2, 2), 2);
  if (!hours || !minutes || *hours >= 24 || *minutes >= 60) return std::nullopt;
  std::uint32_t seconds = 0;
  if (clock.size() == 6) {
    auto parsed = parse_digits(clock.substr(4, 2), 2);
    if (!parsed) return std::nullopt;
    // Folding keeps a leap second readable and the result within a day: 235960 becomes 86399.
    seconds = *parsed > 59 ? 59 : *parsed;
  }
  LocalDateTime out;
  out.date = *date;
  out.seconds = static_cast<std::int32_t>(*hours * 3600 + *minutes * 60 + seconds);
  return out;
}

std::optional<Weekday> parse_weekday(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() != 2) return std::nullopt;
  // The order must match Weekday, because the index is cast to it: SU at 6 is sunday.
  static constexpr std::string_view kNames[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  const char upper[2] = {ascii_upper(text[0]), ascii_upper(text[1])};
  for (int i = 0; i < 7; ++i) {
    if (kNames[i] == std::string_view(upper, 2)) return static_cast<Weekday>(i);
  }
  return std::nullopt;
}

std::optional<LocalDateTime> parse_until(std::string_view text) {
  text = trim_white_space(text);
  // The Z has to go first, since neither reader below accepts it. The clock time is kept as
  // written, without conversion.
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  if (auto value = parse_date_time_text(text)) return value;
  if (auto date = parse_date_text(text)) return LocalDateTime{*date, 0, 0};
  return std::nullopt;
}

std::optional<std::int64_t> parse_utc_offset(std::string_view text) {
  text = trim_white_space(text);
  std::int64_t sign = 1;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  if (text.size() != 4 && text.size() != 6) return std::nullopt;
  auto hours = parse_digits(text.substr(0, 2), 2);
  auto minutes = parse_digits(text.substr(2, 2), 2);
  // Starts at 0 so that a four-digit offset passes the check below; only unreadable seconds make
  // it empty.
  std::optional<std::uint32_t> seconds = 0;
  if (text.size() == 6) seconds = parse_digits(text.substr(4, 2), 2);
  if (!hours || !minutes || !seconds) return std::nullopt;
  // The sign applies to the whole sum: -0530 is -(18000 + 1800) = -19800.
  return sign * (static_cast<std::int64_t>(*hours) * 3600 + *minutes * 60 + *seconds);
}

} // namespace pivra
