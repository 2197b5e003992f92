#pragma once
// draw_ready, draw_state, draw_close, draw_toggle and draw_copy.

#include "app/shell/command_table.h"

namespace pivra {

void register_drawing_commands(CommandTable& table);

} // namespace pivra
