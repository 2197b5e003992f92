#pragma once
// The settings page's switch "Add the pivra command to PATH":
// get_cli_status and set_cli_on_path {enabled}, each replying with the
// tool's status record.

#include "app/cli_tool/cli_tool_location.h"
#include "app/shell/command_table.h"

namespace pivra {

void register_cli_tool_commands(CommandTable& table, CliExeFinder cli_exe_path);

} // namespace pivra
