#pragma once
// The three coding agents whose sessions the island shows, their fixed texts
// and the ways a user may name them on a command line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace pivra {

// Always listed in this order (default targets, "all", lists of agents).
enum class Agent : std::uint8_t { claude, codex, gemini };

inline constexpr std::array<Agent, 3> all_agents = {Agent::claude, Agent::codex, Agent::gemini};

// "claude": the word in hook entries and hints.
std::string_view agent_name(Agent agent);
// "Claude": used in card texts.
std::string_view agent_display_name(Agent agent);
// "Claude Code": opens every line of `pivra agents` and names the agent in errors.
std::string_view agent_long_name(Agent agent);
// "claude-code": the source of the agent's island activities.
std::string_view agent_source(Agent agent);
// "builtin:bot"
std::string_view agent_icon(Agent agent);

// Trimmed, ASCII letters lower-cased, then one of "claude", "claudecode",
// "claude-code", "codex", "codex-cli", "gemini", "gemini-cli".
std::optional<Agent> parse_agent_name(std::string_view text);

enum class AgentChoiceKind : std::uint8_t {
    none,  // nothing chosen: the caller's default applies
    all,   // "all": the three agents in enumeration order
    list,  // the agents named, in the order given, duplicates kept
};

struct AgentChoice {
    AgentChoiceKind kind = AgentChoiceKind::none;
    std::vector<Agent> agents;  // empty for none
    bool operator==(const AgentChoice&) const = default;
};

// The value of `--agent`. The only error is
// "unknown agent '{}' (use claude, codex, gemini or all)" naming the piece
// exactly as it stood between the commas.
Result<AgentChoice> parse_agent_list(std::string_view text);

} // namespace pivra
