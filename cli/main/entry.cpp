/*
 * Carries one run from the argument words to an exit code: parse, read the matches into a typed
 * command, dispatch it, then report. The first two stages can end the run with their own text and
 * code, so a handler runs only when both accepted the words. A usage error found by a handler
 * leaves with code 2; other results go through finish_command.
 */
#include "cli/main/entry.h"

#include "cli/args/cli_definition.h"
#include "cli/args/help.h"
#include "cli/args/parser.h"
#include "cli/args/read_command.h"
#include "cli/main/dispatch.h"
#include "core/text/unicode.h"

#include <fmt/format.h>

namespace pivra::cli {
namespace {

// A failure to write changes nothing: the exit code already says what happened.
void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// As the parser words a value it refuses, under the subcommand's usage.
std::string usage_error_text(const UsageError& usage, std::string_view program) {
  const CommandDef top = build_cli_definition();
  const CommandDef* command = top.find_subcommand(usage.command);
  // A subcommand the definition lacks still gets its reason shown, under the top-level usage.
  if (command == nullptr) return format_usage_error(top, program, usage.reason);
  // The plain id stands in when no argument of the subcommand matches it.
  std::string name = usage.arg;
  for (const ArgDef& arg : command->args) {
    if (arg.id == usage.arg) name = display_name(arg);
  }
  return format_usage_error(*command, std::string(program) + " " + usage.command,
                            fmt::format("invalid value for '{}': {}", name, usage.reason));
}

} // namespace

std::string program_name_of(std::string_view program_path) {
  const std::size_t slash = program_path.find_last_of("/\\");
  // Without a separator the whole path is the name. A path ending in one, such as "/bin/", leaves
  // an empty name.
  std::string_view name = slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  if (name.empty() || !is_valid_utf8(name)) return "pivra";
  return std::string(name);
}

int run_cli(std::string_view program_path, const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  const std::string program = program_name_of(program_path);
  ParseOutcome outcome = parse_arguments(build_cli_definition(), program, words);
  if (auto* exit = std::get_if<ParserExit>(&outcome)) {
    write(exit->to_stderr ? err : out, exit->text);
    return exit->exit_code;
  }

  Result<CliCommand> command = read_cli_command(std::get<Matches>(std::move(outcome)));
  if (!command) {
    write(err, format_usage_error(build_cli_definition(), program, command.error().message));
    return 2;
  }

  HandlerResult result = dispatch_command(std::move(*command));
  if (!result) {
    // Must come before finish_command, which would give a usage error 1 or 3.
    if (const UsageError* usage = result.error().usage_error()) {
      write(err, usage_error_text(*usage, program));
      return 2;
    }
  }
  return finish_command(result, err);
}

int finish_command(const HandlerResult& result, std::FILE* err) {
  if (result) return static_cast<int>(*result);
  const CliError& error = result.error();
  write(err, "pivra: " + error.text() + "\n");
  return error.is_not_running() ? 3 : 1;
}

int cli_main(int argc, char** argv) {
  std::vector<std::string> words;
  // argc may be 0, and -1 cast to size_t would be a huge size.
  words.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return run_cli(argc > 0 && argv[0] != nullptr ? argv[0] : "", words, stdout, stderr);
}

} // namespace pivra::cli
