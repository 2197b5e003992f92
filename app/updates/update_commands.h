#pragma once
// The settings page's update commands: check_for_updates (asynchronous, it
// asks the update service) and start_update.

#include "app/shell/command_table.h"

namespace pivra {

void register_update_commands(CommandTable& table);

} // namespace pivra
