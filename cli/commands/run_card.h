#pragma once
// The island card of `pivra run`: made from the command's words before the
// command starts, and changed once when it has ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/activity.h"
#include "core/base/result.h"

namespace pivra::cli {

// The words joined with single spaces, without any quoting.
std::string run_command_line(const std::vector<std::string>& words);

// `title` when given, else the first 60 characters of the command line,
// with "…" after them when it is longer.
std::string run_title(const std::optional<std::string>& title, std::string_view command_line);

// "run-{pid}-{ms}": runs started in the same millisecond differ by process.
std::string run_card_id(long pid, std::uint64_t ms);

// The "Running…" card with its clock started at `started_at`.
ActivityInput run_card(std::string id, std::string title, std::uint64_t started_at);

// How the command ended: its exit code (128 + N after signal N), or the
// system's text of why it could not be started or awaited.
using ChildEnd = Result<std::int32_t, std::string>;

struct RunOutcome {
  ActivityPatch patch;  // subtitle, state, priority, ttl; the clock stopped
  std::uint32_t exit_code = 0;
};

RunOutcome run_outcome(const ChildEnd& end, std::uint64_t elapsed_ms);

} // namespace pivra::cli
