#pragma once
// What push and update make of the ten optional activity fields: the values
// of a request body, after the tool's own checks (progress, durations,
// button labels), which run before the application is contacted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/args/cli_command.h"
#include "core/activity/activity.h"
#include "core/base/clock.h"
#include "core/base/result.h"

namespace pivra::cli {

// Every field may hold no value; such a field is left out of the body.
struct ActivityFields {
  std::optional<std::string> subtitle{};
  std::optional<std::string> icon{};
  std::optional<ActivityTemplate> template_{};
  std::optional<ActivityState> state{};
  std::optional<ActivityPriority> priority{};
  std::optional<double> progress{};  // 0 to 1
  std::optional<std::uint64_t> started_at{};
  std::optional<std::uint64_t> ends_at{};
  std::optional<std::vector<Action>> actions{};  // no list when no --action was given
  std::optional<double> ttl{};                   // seconds

  bool operator==(const ActivityFields&) const = default;
};

// The first failing field ends it with its message. `now` is the instant
// that --countdown and --elapsed count from.
Result<ActivityFields> build_activity_fields(const Fields& fields, std::uint64_t now = now_ms());

// A --ttl in seconds: a duration longer than 0 and at most seven days, the
// range the application keeps a card for. Refused before the application is
// contacted, with a message that says that range.
Result<double> parse_ttl_seconds(const std::string& text);

// Buttons from --action texts ("Label" or "Label=link"), in the order given,
// each with dismiss true; the id is made from the label.
Result<std::vector<Action>> parse_action_args(const std::vector<std::string>& texts);

} // namespace pivra::cli
