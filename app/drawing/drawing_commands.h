#pragma once
// draw_ready, draw_state, draw_close, draw_toggle and draw_copy, and what the
// drawing window's events do.

#include "app/shell/command_table.h"
#include "app/shell/window_events.h"

namespace pivra {

void register_drawing_commands(CommandTable& table);

// A close of the drawing window ends drawing mode and gives the focus back;
// losing the focus ends it too (after a grace time); so does the loop's exit.
void register_drawing_window_hooks(WindowEventHooks& hooks);

} // namespace pivra
