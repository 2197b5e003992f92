#pragma once
// Turns the parser's matches into the typed command record.

#include "cli/args/cli_command.h"
#include "cli/args/matches.h"
#include "core/base/result.h"

namespace pivra::cli {

// Fails only when the matches do not fit the records (a table and a record
// that disagree); the message is one the parser would give.
Result<CliCommand> read_cli_command(Matches matches);

// The ten shared activity fields of push or update.
Fields read_fields(Matches& matches);

} // namespace pivra::cli
