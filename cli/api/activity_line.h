#pragma once
// The one-line text of an activity, printed by `ls` and by `watch`:
// id (24 wide), template (9), state (8), title, then " 42%" for a progress,
// else " - {subtitle}", else nothing. Widths count characters; a longer
// value is written whole and pushes the rest to the right.

#include <string>

#include "core/activity/activity.h"

namespace pivra::cli {

std::string format_activity_line(const Activity& activity);

} // namespace pivra::cli
