#pragma once
// Hands the parsed command to its subcommand's handler. Nothing is set up
// before a handler runs; each handler opens what it needs itself.

#include "cli/args/cli_command.h"
#include "cli/commands/cli_error.h"

namespace pivra::cli {

HandlerResult dispatch_command(CliCommand command);

} // namespace pivra::cli
