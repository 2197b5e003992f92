#pragma once
// The settings page's commands for the global shortcut: hotkey_pause
// {paused} and hotkey_status, and the "hotkey" event with each new status.

#include "app/hotkey/hotkey_state.h"
#include "app/shell/app.h"
#include "app/shell/command_table.h"

namespace pivra {

void register_hotkey_commands(CommandTable& table);

// "hotkey" with the status to every window.
void emit_hotkey_status(App& app, const HotkeyStatus& status);

} // namespace pivra
