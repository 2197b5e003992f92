#pragma once
// The providers' native commands that read shared records:
// get_system_status, get_bluetooth, calendar_status and calendar_refresh.

#include "app/shell/command_table.h"

namespace pivra {

void register_provider_commands(CommandTable& table);

} // namespace pivra
