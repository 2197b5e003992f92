#pragma once
// The pages' focus commands: the running session with start and stop,
// today's totals, the last days, this week against the last one, today's
// screen-time card and clearing the history. All run on the windowing
// thread and rely on the coach's own locks.

#include "app/shell/command_table.h"

namespace pivra {

void register_focus_commands(CommandTable& table);

} // namespace pivra
