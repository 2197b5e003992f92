#pragma once
// The spine of `pivra`: parse the command line, run one subcommand, and turn
// the outcome into the exit code.
//
// Exit codes: 0 success (also help and version); 1 a command failed; 2 the
// command line was refused (or was empty: help on standard error); 3 the
// desktop program cannot be reached; `run` passes on its command's code.

#include "cli/commands/cli_error.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pivra::cli {

// One run with the process's arguments split off: `program_path` is
// argument 0, `words` the rest. Results go to `out`, help for a usage error
// and the "pivra: {}" failure line to `err`.
int run_cli(std::string_view program_path, const std::vector<std::string>& words, std::FILE* out, std::FILE* err);

// The exit code for a handler's result; a failure is first written to `err`
// as "pivra: {}" (3 for an unreachable desktop program, 1 otherwise).
int finish_command(const HandlerResult& result, std::FILE* err);

// The program's main function.
int cli_main(int argc, char** argv);

// The name shown in usage lines: the last path component of argument 0 when
// it is valid UTF-8 and not empty, else "pivra".
std::string program_name_of(std::string_view program_path);

} // namespace pivra::cli
