#pragma once
// Help pages, usage lines and usage-error texts of a command. `path` is how
// the command is called: "pivra", "pivra push", "pivra agents install".

#include "cli/args/command_table.h"

#include <string>
#include <string_view>

namespace pivra::cli {

std::string format_help(const CommandDef& command, std::string_view path);

// "pivra push [OPTIONS] <TITLE>"; hidden arguments and subcommands are left out.
std::string format_usage(const CommandDef& command, std::string_view path);

std::string format_usage_error(const CommandDef& command, std::string_view path, std::string_view message);

} // namespace pivra::cli
