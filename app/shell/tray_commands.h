#pragma once
// The tray panel's buttons.

#include "app/shell/command_table.h"

namespace pivra {

// tray_menu_action {action}: hides the panel, then acts on the action.
void register_tray_commands(CommandTable& table);

} // namespace pivra
