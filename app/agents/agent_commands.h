#pragma once
// The native commands of the settings page's Developers section: switching
// each coding agent's hooks on and off and showing whether they are in
// place. The files are edited by the same agents module as `pivra agents`.

#include "app/cli_tool/cli_tool_location.h"
#include "app/shell/command_table.h"

namespace pivra {

// set_agent_hooks {agent, enabled}, set_claude_hooks {enabled} and
// get_agents_status; each replies with the agents' status record.
void register_agent_commands(CommandTable& table, CliExeFinder cli_exe_path);

} // namespace pivra
