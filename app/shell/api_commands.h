#pragma once
// The settings page's view of the local API: its details and a new token.

#include "app/shell/command_table.h"

namespace pivra {

// get_api_details, regenerate_token.
void register_api_commands(CommandTable& table);

} // namespace pivra
