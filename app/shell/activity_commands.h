#pragma once
// The island's native commands on the activity store: the list, dismissing a
// card and pressing one of its buttons.

#include <string_view>

#include "app/shell/command_table.h"

namespace pivra {

inline constexpr std::string_view kActivityNotFound = "activity not found";

// list_activities, dismiss_activity, invoke_action.
void register_activity_commands(CommandTable& table);

} // namespace pivra
