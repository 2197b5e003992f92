#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_agent_hook(AgentHook /*args*/) { return not_available_yet("agent-hook"); }

} // namespace pivra::cli
