#pragma once
// The application's side of the agent hooks: the settings page switches an
// agent's hooks on and off and shows whether they are in place. The wait for
// permission cards is fixed at 60 s, and the agents' own switches (Codex's
// config.toml, Gemini CLI's hooksConfig) are not looked at.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/result.h"

namespace pivra {

struct AgentsStatus {
    bool available = false;                    // the command-line tool is present
    bool claude = false;                       // every Claude Code event has our entry
    std::optional<std::string> settings_file;  // Claude Code's settings file; null without a home folder
    bool codex = false;
    bool codex_found = false;  // Codex CLI's folder exists
    bool gemini = false;
    bool gemini_found = false;  // Gemini CLI's folder exists
    bool operator==(const AgentsStatus&) const = default;
};

// {"available":..,"claude":..,"settings_file":..,"codex":..,"codex_found":..,"gemini":..,"gemini_found":..}
nlohmann::ordered_json agents_status_json(const AgentsStatus& status);

// `cli_exe` is the command-line tool shipped with the application, when it is there.
AgentsStatus agents_status(const std::optional<std::filesystem::path>& cli_exe);

// `agent` is "claude", "codex" or "gemini" exactly. Switching on writes the
// entries (wait 60 s); switching off removes ours and writes only when some
// were removed. The reply is the status read afresh.
Result<AgentsStatus> set_agent_hooks_impl(std::string_view agent, bool enabled,
                                          const std::optional<std::filesystem::path>& cli_exe);

} // namespace pivra
