/*
 * Hands the hook's arguments on and gives exit code 0 afterwards.
 */
#include "cli/commands/handlers.h"

#include "cli/agents/agent_hook_command.h"

namespace pivra::cli {

HandlerResult run_agent_hook(AgentHook args) {
  cli_agent_hook(args.agent, args.payload, args.wait);
  return 0u;
}

} // namespace pivra::cli
