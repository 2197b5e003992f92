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
// A count where 0 means nothing (days of a report): 1 and up, "0 is not in
// 1..=4294967295".
Result<std::uint32_t> parse_count_arg(std::string_view value);

// Milliseconds of a typed duration ("90", "5m", "1h30m"); the positive form
// refuses 0 (a timer or countdown of nothing), the ttl form is more than 0
// and at most seven days, as the application keeps a card.
Result<std::uint64_t> parse_duration_arg(std::string_view value);
Result<std::uint64_t> parse_positive_duration_arg(std::string_view value);
Result<std::uint64_t> parse_ttl_arg(std::string_view value);

// 0.4, 40 or 40% (a number above 1 is a percentage) as a share of 0..1;
// read independently of the locale.
Result<double> parse_progress_arg(std::string_view value);

// bash, zsh, powershell (pwsh), or a coding agent's name; any ASCII case.
Status check_shell_arg(std::string_view value);

// A button: "Label" or "Label=https://link"; the label is not empty.
Status check_action_arg(std::string_view value);

// claude, codex, gemini, all, or a comma-separated list.
Status check_agent_list_arg(std::string_view value);

// The check that the parser applies to a value of `type`; valid UTF-8 is
// tested before this.
Status check_value(ValueType type, std::string_view value);

} // namespace pivra::cli
