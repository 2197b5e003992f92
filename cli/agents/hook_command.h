#pragma once
// `pivra hook <shell>`: prints the prompt integration of bash, zsh or
// PowerShell that reports long-running commands through `pivra push`, or,
// when the shell word names a coding agent, runs the agent-hook command
// instead.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/args/cli_command.h"
#include "core/base/result.h"

namespace pivra::cli {

// The 24-line script; line feeds only, four spaces per level. It runs this
// program by its absolute path.
std::string powershell_hook_script(std::uint64_t threshold_seconds);

// Exit code 0, or the message of a bad threshold or shell.
Result<std::uint32_t> cli_hook(const Hook& args, std::FILE* out);

} // namespace pivra::cli
