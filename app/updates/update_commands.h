#pragma once
// The settings page's update commands: check_for_updates (asynchronous, it
// asks the update service), start_update, and get_update_address (the
// service's address, null when there is none).

#include "app/shell/command_table.h"

namespace pivra {

void register_update_commands(CommandTable& table);

} // namespace pivra
