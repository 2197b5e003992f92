#pragma once
// The tray panel's buttons.

#include "app/shell/command_table.h"
#include "app/shell/tray_actions.h"

namespace pivra {

// tray_menu_action {action}: hides the panel, then acts on the action: the
// shell's own, else the row of `actions` by that name.
void register_tray_commands(CommandTable& table, TrayActions actions = {});

} // namespace pivra
