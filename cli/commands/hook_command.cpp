/*
 * Hands the parsed hook and standard output to cli_hook, turning a failure's message into a
 * CliError.
 */
#include "cli/commands/handlers.h"

#include "cli/agents/hook_command.h"

namespace pivra::cli {

HandlerResult run_hook(Hook args) {
  auto result = cli_hook(args, stdout);
  if (!result) return CliError::message(result.error().message);
  return *result;
}

} // namespace pivra::cli
