#pragma once
// `pivra agent-hook <agent> [PAYLOAD] [--wait N]`: the command the coding
// agents run from their hooks, once per event. It turns the event into island
// cards, asks permission questions with Allow and Deny, and prints the
// agent's decision. It always ends with exit code 0, never writes to standard
// error, and gives up quietly and quickly when anything fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivra::cli {

// Runs one event; the payload is read from standard input when absent.
void cli_agent_hook(std::string_view agent, const std::optional<std::string>& payload, std::uint64_t wait_seconds);

} // namespace pivra::cli
