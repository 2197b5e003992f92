#pragma once
// The quick tools' commands (start_timer, start_stopwatch, set_keep_awake,
// set_dnd, get_tools, pick_colour) and their set-up step, which starts the
// threads "pivra-keep-awake", "pivra-tool-actions" and "pivra-quiet-hours"
// and registers ToolsState.

#include <string_view>

#include "app/shell/command_table.h"
#include "app/shell/setup_app.h"

namespace pivra {

inline constexpr std::string_view kToolsSetupStep = "tools";
inline constexpr std::string_view kKeepAwakeFailed = "failed to start keep-awake thread";
inline constexpr std::string_view kToolActionsFailed = "failed to start tool actions";

void register_tools_commands(CommandTable& table);

Status start_tools(const AppHandle& app, const ShellRecords& records);

} // namespace pivra
