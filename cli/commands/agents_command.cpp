/*
 * Runs the agents command on the standard streams; its failure text becomes a CliError message.
 */
#include "cli/commands/handlers.h"

#include "cli/agents/agents_command.h"

namespace pivra::cli {

HandlerResult run_agents(AgentsCommand command) {
  auto result = cli_agents(command, stdout, stderr);
  if (!result) return CliError::message(result.error().message);
  return *result;
}

} // namespace pivra::cli
