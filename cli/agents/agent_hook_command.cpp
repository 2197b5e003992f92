#include "cli/agents/agent_hook_command.h"

namespace pivra::cli {

void cli_agent_hook(std::string_view, const std::optional<std::string>&, std::uint64_t) {}

} // namespace pivra::cli
