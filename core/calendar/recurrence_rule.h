#pragma once
// One RRULE value. Parts the listing does not implement are read but mark the
// rule unsupported, so a series degrades to its first instance instead of
// being listed wrongly.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/calendar/civil_date.h"

namespace pivra {

enum class Frequency : std::uint8_t { daily, weekly, monthly, yearly, other };

struct WeekdayNumber {
  int ordinal = 0; // 0: every such weekday; 1..53 or -53..-1: the n-th (from the end)
  Weekday weekday = Weekday::monday;
  bool operator==(const WeekdayNumber&) const = default;
};

enum class UntilKind : std::uint8_t { date, utc, floating };

struct RuleUntil {
  UntilKind kind = UntilKind::date;
  LocalDateTime value; // the time plays no part for the date form
  bool operator==(const RuleUntil&) const = default;
};

struct RecurrenceRule {
  std::vector<WeekdayNumber> by_day;
  std::vector<int> by_month_day;
  std::vector<int> by_month;
  std::vector<int> by_set_pos;
  std::optional<std::uint32_t> count;
  std::optional<RuleUntil> until;
  std::uint32_t interval = 1;
  bool unsupported = false;
  Frequency freq = Frequency::other;
  Weekday wkst = Weekday::monday;
};

// None when the value has no FREQ part.
std::optional<RecurrenceRule> parse_rrule(std::string_view value);

} // namespace pivra
