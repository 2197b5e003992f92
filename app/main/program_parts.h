#pragma once
// The program put together: the shell's commands, set-up steps, tray panel
// rows and window-event hooks with every feature's, each feature adding its
// own through its registration functions.

#include <memory>
#include <vector>

#include "app/main/app_state.h"
#include "app/shell/command_table.h"
#include "app/shell/setup_app.h"
#include "app/shell/tray_actions.h"
#include "app/shell/window_events.h"

namespace pivra {

CommandTable program_commands();

// The tray panel's feature buttons.
TrayActions program_tray_actions();

WindowEventHooks program_window_hooks();

// Every set-up step in its order; the features' steps get their part of `state`.
std::vector<SetupStep> program_setup_steps(const std::shared_ptr<AppState>& state);

} // namespace pivra
