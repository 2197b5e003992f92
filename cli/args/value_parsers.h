#pragma once
// Readers of the option values that are more than plain text. Each returns the
// value or an Error whose message the parser shows after the argument's name.

#include "cli/args/command_table.h"
#include "core/activity/activity.h"
#include "core/base/result.h"

#include <cstdint>
#include <string_view>

namespace pivra::cli {

// Case-blind for ASCII letters only; "unknown state 'done' (expected ...)".
Result<ActivityState> parse_state_arg(std::string_view value);
Result<ActivityPriority> parse_priority_arg(std::string_view value);
Result<ActivityTemplate> parse_template_arg(std::string_view value);

// Decimal, read as a signed 64-bit number and then tested against the range
// ("-1 is not in 0..=4294967295").
Result<std::uint32_t> parse_u32_arg(std::string_view value);
Result<std::uint64_t> parse_u64_arg(std::string_view value);

// The check that the parser applies to a value of `type`; valid UTF-8 is
// tested before this.
Status check_value(ValueType type, std::string_view value);

} // namespace pivra::cli
