#include "cli/args/value_parsers.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <string>

namespace pivra::cli {
namespace {

// The accepted names, in the order of the enumerations' values.
constexpr std::array<std::string_view, 5> kStateNames{"active", "success", "warning", "error", "info"};
constexpr std::array<std::string_view, 4> kPriorityNames{"low", "normal", "high", "urgent"};
constexpr std::array<std::string_view, 6> kTemplateNames{"status", "progress", "countdown", "media", "level", "alert"};

template <class Enum, std::size_t N>
Result<Enum> parse_enum(std::string_view value, const std::array<std::string_view, N>& names,
                        std::string_view kind, std::string_view expected) {
  std::string lowered(value);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == lowered) return static_cast<Enum>(i);
  }
  return Error{fmt::format("unknown {} '{}' (expected {})", kind, value, expected)};
}

constexpr std::string_view kEmpty = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";

// Digits left to right, each checked before the overflow test, so the
// first fault from the left is the one reported.
template <class Int>
Result<Int> parse_decimal(std::string_view text, bool allow_minus) {
  if (text.empty()) return Error{std::string(kEmpty)};
  bool negative = false;
  if (text[0] == '+' || (allow_minus && text[0] == '-')) {
    if (text.size() == 1) return Error{std::string(kInvalidDigit)};
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  Int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return Error{std::string(kInvalidDigit)};
    const Int digit = static_cast<Int>(c - '0');
    if (negative) {
      if (value < (std::numeric_limits<Int>::min() + digit) / 10) return Error{std::string(kTooSmall)};
      value = value * 10 - digit;
    } else {
      if (value > (std::numeric_limits<Int>::max() - digit) / 10) return Error{std::string(kTooLarge)};
      value = value * 10 + digit;
    }
  }
  return value;
}

} // namespace

Result<ActivityState> parse_state_arg(std::string_view value) {
  return parse_enum<ActivityState>(value, kStateNames, "state", "active, success, warning, error, info");
}

Result<ActivityPriority> parse_priority_arg(std::string_view value) {
  return parse_enum<ActivityPriority>(value, kPriorityNames, "priority", "low, normal, high, urgent");
}

Result<ActivityTemplate> parse_template_arg(std::string_view value) {
  // "media" is accepted but not offered: only the now-playing provider uses it.
  return parse_enum<ActivityTemplate>(value, kTemplateNames, "template", "status, progress, countdown, level, alert");
}

Result<std::uint32_t> parse_u32_arg(std::string_view value) {
  Result<std::int64_t> number = parse_decimal<std::int64_t>(value, true);
  if (!number) return number.take_error();
  if (*number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) {
    return Error{fmt::format("{} is not in 0..={}", *number, std::numeric_limits<std::uint32_t>::max())};
  }
  return static_cast<std::uint32_t>(*number);
}

Result<std::uint64_t> parse_u64_arg(std::string_view value) { return parse_decimal<std::uint64_t>(value, false); }

Status check_value(ValueType type, std::string_view value) {
  auto status_of = [](auto result) -> Status {
    if (!result) return result.take_error();
    return {};
  };
  switch (type) {
    case ValueType::Text:
      return {};
    case ValueType::U32:
      return status_of(parse_u32_arg(value));
    case ValueType::U64:
      return status_of(parse_u64_arg(value));
    case ValueType::State:
      return status_of(parse_state_arg(value));
    case ValueType::Priority:
      return status_of(parse_priority_arg(value));
    case ValueType::Template:
      return status_of(parse_template_arg(value));
  }
  return {};
}

} // namespace pivra::cli
