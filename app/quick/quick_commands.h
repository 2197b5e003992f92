#pragma once
// The screen readers' and the QR panel's commands (get_quick_tools,
// qr_scan_screen, text_from_screen, qr_from_clipboard) and their set-up step.

#include <memory>
#include <string_view>

#include "app/quick/quick_state.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kQuickSetupStep = "quick tools";

void register_quick_commands(CommandTable& table);

// Builds the readers' record from the application's snip service, text
// engines and store, registers it for the commands and starts
// "pivra-quick-actions" (set-up goes on without it when it cannot start).
Status start_quick_tools(const AppHandle& app, std::shared_ptr<SnipService> snips,
                         std::shared_ptr<TextEngines> engines);

} // namespace pivra
