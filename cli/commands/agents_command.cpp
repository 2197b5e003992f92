#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_agents(AgentsCommand /*command*/) { return not_available_yet("agents"); }

} // namespace pivra::cli
