#pragma once
// The whole command line of `pivra`: every subcommand, argument, default and
// help text.

#include "cli/args/command_table.h"

namespace pivra::cli {

// The top-level command with all its subcommands. Built on demand (nothing
// at start-up), once for the parse and once more only to show a late error.
CommandDef build_cli_definition();

// Adds the fourteen subcommands, in the order of the parsed-command variants.
CommandDef define_subcommands(CommandDef top);

// Adds the ten activity fields shared by push and update.
CommandDef define_fields(CommandDef command);

} // namespace pivra::cli
