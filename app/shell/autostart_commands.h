#pragma once
// Starting the application with the desktop session, from the settings page.

#include "app/shell/command_table.h"

namespace pivra {

// get_autostart, set_autostart {enabled}; both reply whether the entry is on.
// They work on the AutostartEntry registered as managed state.
void register_autostart_commands(CommandTable& table);

} // namespace pivra
