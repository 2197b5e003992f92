#pragma once
// The native commands of the settings page's Developers section: switching
// each coding agent's hooks on and off and showing whether they are in
// place. The files are edited by the same agents module as `pivra agents`.

#include <filesystem>
#include <functional>
#include <optional>

#include "app/shell/command_table.h"

namespace pivra {

// Where the command-line tool shipped with the application is, when it is there.
using CliExeFinder = std::function<std::optional<std::filesystem::path>()>;

// set_agent_hooks {agent, enabled}, set_claude_hooks {enabled} and
// get_agents_status; each replies with the agents' status record.
void register_agent_commands(CommandTable& table, CliExeFinder cli_exe_path);

} // namespace pivra
