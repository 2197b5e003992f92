/*
 * Reads one RRULE value into a RecurrenceRule. The text is cut at semicolons, each part is split
 * at its first '=', and the upper-cased name decides which small reader gets the value. Readers
 * answer a bad value with an empty optional or, for lists, by setting a flag, and parse_rrule
 * decides whether it marks the rule unsupported or falls back to a default. List parts append and
 * the others replace, so the order of parts matters only when a name is repeated.
 */
#include "core/calendar/recurrence_rule.h"

#include <limits>
#include <string>

#include "core/calendar/ascii_text.h"
#include "core/calendar/calendar_values.h"
#include "core/text/unicode.h"

namespace pivra {

namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

std::optional<std::uint64_t> parse_decimal_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    // Leaves room for any digit before multiplying, so value * 10 + 9 cannot wrap. The few values
    // just under the 64-bit limit that this also refuses are above what either caller accepts.
    if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// At most one leading '+', then digits; none above the 32-bit limit.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto value = parse_decimal_digits(text);
  if (!value || *value > kMaxU32) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// At most one leading '+' or '-', then digits.
std::optional<std::int64_t> parse_signed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  auto value = parse_decimal_digits(text);
  // The cap makes both the cast and the negation below well defined; the lowest int64 value is
  // refused as a result.
  if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(*value);
  return negative ? -magnitude : magnitude;
}

// Positions count from 1 forwards or from -1 backwards, so zero is no position: with limit 31,
// "-31" passes while "0" and "32" fail. The range check also makes the narrowing to int lossless.
std::optional<int> signed_in_range(std::string_view text, std::int64_t limit) {
  auto value = parse_signed(text);
  if (!value || *value == 0 || *value < -limit || *value > limit) return std::nullopt;
  return static_cast<int>(*value);
}

// The last two characters are the weekday and the rest is the ordinal: "-1FR" gives -1 and Friday,
// bare "MO" gives 0. A prefix that is present must hold a non-zero number, so "0MO" and "+MO" fail
// instead of meaning every Monday.
std::optional<WeekdayNumber> parse_by_day_item(std::string_view item) {
  if (item.size() < 2) return std::nullopt;
  auto weekday = parse_weekday(item.substr(item.size() - 2));
  if (!weekday) return std::nullopt;
  std::string_view prefix = item.substr(0, item.size() - 2);
  if (prefix.empty()) return WeekdayNumber{0, *weekday};
  while (!prefix.empty() && prefix.front() == '+') prefix.remove_prefix(1);
  auto ordinal = signed_in_range(prefix, 53);
  if (!ordinal) return std::nullopt;
  return WeekdayNumber{*ordinal, *weekday};
}

std::optional<int> parse_by_month_item(std::string_view item) {
  auto value = parse_unsigned(item);
  if (!value || *value < 1 || *value > 12) return std::nullopt;
  return static_cast<int>(*value);
}

// Splits a list value, skipping empty items; a bad item marks the rule.
template <typename T, typename Reader>
void read_list(std::string_view value, std::vector<T>& list, bool& unsupported, Reader read_item) {
  std::size_t start = 0;
  // With "<=" an empty tail is still visited once; after the last item comma equals the size, so
  // start passes it and the loop ends.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    const std::string_view item = trim_white_space(value.substr(start, comma - start));
    if (!item.empty()) {
      if (auto parsed = read_item(item)) {
        list.push_back(*parsed);
      } else {
        // Only the bad item is dropped: "0,15" for BYMONTHDAY keeps 15. The flag is set but not
        // cleared here, so a later good list cannot hide an earlier failure.
        unsupported = true;
      }
    }
    start = comma + 1;
  }
}

std::optional<RuleUntil> read_until(std::string_view value) {
  bool utc = false;
  // The suffix goes before the length test, so a plain date with a trailing Z still has eight
  // characters and is read as a date.
  if (!value.empty() && (value.back() == 'Z' || value.back() == 'z')) {
    value.remove_suffix(1);
    utc = true;
  }
  if (value.size() == 8) {
    if (auto date = parse_date_text(value)) return RuleUntil{UntilKind::date, LocalDateTime{*date, 0, 0}};
  }
  if (auto date_time = parse_date_time_text(value)) {
    return RuleUntil{utc ? UntilKind::utc : UntilKind::floating, *date_time};
  }
  return std::nullopt;
}

Frequency frequency_of(std::string_view value) {
  const std::string upper = to_ascii_upper(value);
  if (upper == "DAILY") return Frequency::daily;
  if (upper == "WEEKLY") return Frequency::weekly;
  if (upper == "MONTHLY") return Frequency::monthly;
  if (upper == "YEARLY") return Frequency::yearly;
  // An unknown frequency does not mark the rule unsupported, so users of the rule must look at
  // freq as well as the flag.
  return Frequency::other;
}

} // namespace

std::optional<RecurrenceRule> parse_rrule(std::string_view text) {
  RecurrenceRule rule;
  bool saw_freq = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t semicolon = text.find(';', start);
    if (semicolon == std::string_view::npos) semicolon = text.size();
    const std::string_view part = text.substr(start, semicolon - start);
    // Advanced before the `continue` below; otherwise a part without '=' would be read forever.
    start = semicolon + 1;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name = to_ascii_upper(trim_white_space(part.substr(0, eq)));
    const std::string_view value = trim_white_space(part.substr(eq + 1));

    if (name == "FREQ") {
      rule.freq = frequency_of(value);
      saw_freq = true;
    } else if (name == "INTERVAL") {
      auto interval = parse_unsigned(value);
      // An unreadable or zero interval becomes 1, so a parsed rule never has a step of zero.
      rule.interval = interval && *interval > 0 ? *interval : 1;
    } else if (name == "COUNT") {
      if (auto count = parse_unsigned(value)) {
        rule.count = *count;
      } else {
        // A bad COUNT leaves an earlier good one in place, whereas a bad UNTIL wipes the earlier
        // value.
        rule.unsupported = true;
      }
    } else if (name == "UNTIL") {
      rule.until = read_until(value);
      if (!rule.until) rule.unsupported = true;
    } else if (name == "BYDAY") {
      read_list(value, rule.by_day, rule.unsupported, parse_by_day_item);
    } else if (name == "BYMONTHDAY") {
      read_list(value, rule.by_month_day, rule.unsupported, [](std::string_view item) { return signed_in_range(item, 31); });
    } else if (name == "BYMONTH") {
      read_list(value, rule.by_month, rule.unsupported, parse_by_month_item);
    } else if (name == "BYSETPOS") {
      read_list(value, rule.by_set_pos, rule.unsupported, [](std::string_view item) { return signed_in_range(item, 366); });
    } else if (name == "WKST") {
      rule.wkst = parse_weekday(value).value_or(Weekday::monday);
    } else if (name == "BYHOUR" || name == "BYYEARDAY" || name == "BYWEEKNO" || name == "BYMINUTE" ||
               name == "BYSECOND") {
      // A name outside this chain is ignored without a mark.
      rule.unsupported = true;
    }
  }
  if (!saw_freq) return std::nullopt;
  return rule;
}

} // namespace pivra
