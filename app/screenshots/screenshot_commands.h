#pragma once
// take_screenshot, the island's "Snip" button.

#include "app/shell/command_table.h"

namespace pivra {

void register_screenshot_commands(CommandTable& table);

} // namespace pivra
