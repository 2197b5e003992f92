/*
 * Turns the text of one command-line value into a typed result, or into an Error with a message to
 * show, and keeps no state between calls. Names are lowered and looked up in a table whose index
 * becomes the enumeration value. Whole numbers go through parse_decimal, and the 32-bit ones are
 * range-tested afterwards on the wider signed result. Durations, decimal fractions and agent names
 * are read by the core helpers, with limits added here. check_value picks the reader for a
 * ValueType and keeps only whether it succeeded.
 */
#include "cli/args/value_parsers.h"

#include "core/agents/agent.h"
#include "core/duration/duration.h"
#include "core/text/unicode.h"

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

// A-Z only: no other character lower-cases into an accepted name.
std::string ascii_lower_copy(std::string_view text) {
  // Works byte by byte: the bytes of a multi-byte UTF-8 character all lie outside A-Z, so they
  // pass through unchanged.
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The index found is cast straight to Enum, so a table must follow the enumerators from 0 without
// gaps: "Countdown" lowers to "countdown", sits at index 2 and gives the template whose value is
// 2. Reordering either side alone would silently return wrong values.
template <class Enum, std::size_t N>
Result<Enum> parse_enum(std::string_view value, const std::array<std::string_view, N>& names,
                        std::string_view kind, std::string_view expected) {
  const std::string lowered = ascii_lower_copy(value);
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == lowered) return static_cast<Enum>(i);
  }
  // The message quotes the word as typed, not the lowered copy.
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
  // With allow_minus false a leading '-' stays in the text and fails below as an invalid digit, so
  // an unsigned Int never enters the negative branch.
  if (text[0] == '+' || (allow_minus && text[0] == '-')) {
    if (text.size() == 1) return Error{std::string(kInvalidDigit)};
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  Int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return Error{std::string(kInvalidDigit)};
    const Int digit = static_cast<Int>(c - '0');
    // Negative numbers are built downwards, because the lowest signed value has no positive
    // counterpart. The limit is tested before multiplying, so nothing overflows: for 64 bits,
    // -922337203685477580 followed by 8 just fits, while a 9 moves the bound to
    // -922337203685477579 and is refused.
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

namespace {

// Reading into 64 signed bits first lets -1 or 4294967296 be reported with the allowed range. Only
// a number too big even for 64 bits gets parse_decimal's own message. `lowest` must not be
// negative, or the final cast would wrap.
Result<std::uint32_t> parse_u32_from(std::string_view value, std::int64_t lowest) {
  Result<std::int64_t> number = parse_decimal<std::int64_t>(value, true);
  if (!number) return number.take_error();
  if (*number < lowest || *number > std::numeric_limits<std::uint32_t>::max()) {
    return Error{fmt::format("{} is not in {}..={}", *number, lowest, std::numeric_limits<std::uint32_t>::max())};
  }
  return static_cast<std::uint32_t>(*number);
}

} // namespace

Result<std::uint32_t> parse_u32_arg(std::string_view value) { return parse_u32_from(value, 0); }

// There is no wider type to read into here, so the minus sign itself is refused: even "-0" fails,
// though parse_u32_arg takes it as 0.
Result<std::uint64_t> parse_u64_arg(std::string_view value) { return parse_decimal<std::uint64_t>(value, false); }

Result<std::uint32_t> parse_count_arg(std::string_view value) { return parse_u32_from(value, 1); }

Result<std::uint64_t> parse_duration_arg(std::string_view value) { return parse_duration(value); }

Result<std::uint64_t> parse_positive_duration_arg(std::string_view value) {
  Result<std::uint64_t> ms = parse_duration(value);
  // `ms` is tested before it is read, so a malformed duration keeps the message of parse_duration.
  if (ms && *ms == 0) return Error{fmt::format("'{}' is no time at all; give more than 0", value)};
  return ms;
}

Result<std::uint64_t> parse_ttl_arg(std::string_view value) {
  // 7 * 86400 * 1000 milliseconds; exactly seven days is still accepted.
  constexpr std::uint64_t kLongestTtlMs = 604800000;  // seven days
  Result<std::uint64_t> ms = parse_duration(value);
  if (!ms) return ms;
  if (*ms == 0 || *ms > kLongestTtlMs) {
    return Error{fmt::format("--ttl must be longer than 0 and at most 7d (604800s), not '{}'", value)};
  }
  return ms;
}

Result<double> parse_progress_arg(std::string_view typed) {
  std::string_view text = trim_white_space(typed);
  bool percent = false;
  if (!text.empty() && text.back() == '%') {
    percent = true;
    text.remove_suffix(1);
    // Trimmed a second time so that "40 %" reads like "40%".
    text = trim_white_space(text);
  }
  auto number = parse_decimal_number(text);
  if (!number) return Error{fmt::format("invalid progress '{}'", typed)};
  double value = *number;
  // The sign decides for small numbers: "1" is the whole, "1%" is 0.01. Without it anything above
  // 1 is divided, so "40" gives 0.4 and "150" gives 1.5, which the next test refuses.
  if (percent || value > 1) value /= 100;
  // Written as a negated range because comparisons with NaN are false; `value < 0 || value > 1`
  // would let NaN through.
  if (!(value >= 0 && value <= 1)) return Error{fmt::format("progress '{}' is out of range", typed)};
  return value;
}

Status check_shell_arg(std::string_view value) {
  const std::string shell = ascii_lower_copy(value);
  if (shell == "bash" || shell == "zsh" || shell == "powershell" || shell == "pwsh") return {};
  if (parse_agent_name(value)) return {};
  return Error{fmt::format("unsupported shell '{}' (supported: bash, zsh, powershell)", value)};
}

Status check_action_arg(std::string_view value) {
  // Without '=' find returns npos and substr keeps the whole value as the label. The link is not
  // looked at, so "Go=" passes.
  if (trim_white_space(value.substr(0, value.find('='))).empty()) {
    return Error{fmt::format("action '{}' needs a label", value)};
  }
  return {};
}

Status check_agent_list_arg(std::string_view value) {
  auto choice = parse_agent_list(value);
  if (!choice) return choice.take_error();
  return {};
}

Status check_value(ValueType type, std::string_view value) {
  // Drops the value that was read and keeps only the error, so results of different types can
  // share one return.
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
    case ValueType::Count:
      return status_of(parse_count_arg(value));
    case ValueType::Duration:
      return status_of(parse_duration_arg(value));
    case ValueType::PositiveDuration:
      return status_of(parse_positive_duration_arg(value));
    case ValueType::Ttl:
      return status_of(parse_ttl_arg(value));
    case ValueType::Progress:
      return status_of(parse_progress_arg(value));
    case ValueType::Shell:
      return check_shell_arg(value);
    case ValueType::Action:
      return check_action_arg(value);
    case ValueType::AgentList:
      return check_agent_list_arg(value);
    case ValueType::State:
      return status_of(parse_state_arg(value));
    case ValueType::Priority:
      return status_of(parse_priority_arg(value));
    case ValueType::Template:
      return status_of(parse_template_arg(value));
  }
  // Reached only by a type without a case above, which is then accepted unchecked.
  return {};
}

} // namespace pivra::cli
