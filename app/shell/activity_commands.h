#pragma once
// The native commands on the activity store: the island's list, dismissing a
// card and pressing one of its buttons, the demo and the recipe preview.

#include <string_view>

#include "app/shell/command_table.h"

namespace pivra {

inline constexpr std::string_view kActivityNotFound = "activity not found";

// list_activities, dismiss_activity, invoke_action, send_demo and the
// developer page's preview_recipe.
void register_activity_commands(CommandTable& table);

} // namespace pivra
