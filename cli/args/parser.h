#pragma once
// Matches the words of a command line against a command table. Help, version
// and usage errors come back as the text to print and the exit code to end with.

#include "cli/args/command_table.h"
#include "cli/args/matches.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pivra::cli {

struct ParserExit {
  std::string text;
  bool to_stderr = true;  // help and version go to standard output
  int exit_code = 2;      // 0 for help and version

  bool operator==(const ParserExit&) const = default;
};

using ParseOutcome = std::variant<Matches, ParserExit>;

// `words` are the arguments after the program; `program_name` leads the usage lines.
ParseOutcome parse_arguments(const CommandDef& top, std::string_view program_name,
                             const std::vector<std::string>& words);

} // namespace pivra::cli
