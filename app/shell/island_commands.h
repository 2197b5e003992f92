#pragma once
// The island's native commands on its window: the pill rectangle its page
// reports, typing mode, and the monitors the settings page offers.

#include "app/shell/command_table.h"

namespace pivra {

// set_island_rect, island_typing, list_monitors, describe_monitors.
void register_island_commands(CommandTable& table);

} // namespace pivra
