#pragma once
// The phone link's native commands of the pages.

#include "app/shell/command_table.h"

namespace pivra {

// get_phone_live, get_phone_status, remove_phone_device,
// start_phone_pairing, cancel_phone_pairing, set_phone_enabled.
void register_phone_commands(CommandTable& table);

} // namespace pivra
