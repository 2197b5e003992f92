#pragma once
// The --json outputs of push, ls and usage: two-space indentation, one
// member or element per line, ": " after each key, the closing bracket on
// its own line at the parent's indentation, empty lists [] and objects {}.
// Keys, their order and the omissions are those of the compact writers.
// No line break at the end; callers print one.

#include <span>
#include <string>
#include <string_view>

#include "cli/api/focus_model.h"
#include "core/activity/activity.h"

namespace pivra::cli {

// Lays out compact JSON (no blanks between tokens) in the pretty form, the
// value starting at indentation `level`.
void append_pretty_json(std::string& out, std::string_view compact, std::size_t level);

void write_activity_pretty(std::string& out, const Activity& activity, std::size_t level);
std::string write_activity_json(const Activity& activity);
std::string write_activity_list_json(std::span<const Activity> activities);
// Each day with "date", "apps" (in name order) and "sessions", each record
// with its six keys.
std::string write_usage_json(std::span<const DayUsage> days);

} // namespace pivra::cli
