/*
 * Maps each agent to its fixed texts through a table indexed by the enum value, and turns
 * command-line words back into agents. A list is cut at its commas and each piece goes through the
 * single-name parser, so both accept the same spellings.
 */
#include "core/agents/agent.h"

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

struct AgentTexts {
    std::string_view name;
    std::string_view display_name;
    std::string_view long_name;
    std::string_view source;
    std::string_view icon;
};

constexpr AgentTexts texts_table[] = {
    {"claude", "Claude", "Claude Code", "claude-code", "builtin:bot"},
    {"codex", "Codex", "Codex CLI", "codex-cli", "builtin:code"},
    {"gemini", "Gemini", "Gemini CLI", "gemini-cli", "builtin:sparkles"},
};

// No bounds check: the rows must stand in the order of the enumerators, with gemini = 2 picking
// the third row, and a new agent needs its row here.
const AgentTexts& texts(Agent agent) { return texts_table[static_cast<std::size_t>(agent)]; }

} // namespace

std::string_view agent_name(Agent agent) { return texts(agent).name; }
std::string_view agent_display_name(Agent agent) { return texts(agent).display_name; }
std::string_view agent_long_name(Agent agent) { return texts(agent).long_name; }
std::string_view agent_source(Agent agent) { return texts(agent).source; }
std::string_view agent_icon(Agent agent) { return texts(agent).icon; }

std::optional<Agent> parse_agent_name(std::string_view text) {
    const std::string word = ascii_lower(trim_white_space(text));
    if (word == "claude" || word == "claudecode" || word == "claude-code") return Agent::claude;
    if (word == "codex" || word == "codex-cli") return Agent::codex;
    if (word == "gemini" || word == "gemini-cli") return Agent::gemini;
    return std::nullopt;
}

Result<AgentChoice> parse_agent_list(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return AgentChoice{};
    // "all" counts only as the whole text; inside a list it reaches parse_agent_name, which does
    // not know it.
    if (ascii_lower(trimmed) == "all") {
        return AgentChoice{AgentChoiceKind::all, {all_agents.begin(), all_agents.end()}};
    }
    AgentChoice choice{AgentChoiceKind::list, {}};
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = trimmed.find(',', start);
        // A trailing comma gives an empty last piece: for "claude," the comma is at 6, start
        // becomes 7, which equals the size, and substr(7) is valid but empty, so the list is
        // refused.
        const std::string_view piece = trimmed.substr(start, comma == std::string_view::npos ? trimmed.npos : comma - start);
        const auto agent = parse_agent_name(piece);
        if (!agent) return Error{fmt::format("unknown agent '{}' (use claude, codex, gemini or all)", piece)};
        choice.agents.push_back(*agent);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return choice;
}

} // namespace pivra
