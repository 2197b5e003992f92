/*
 * Switches the hook entries of three coding agents on or off and reports their state as a struct
 * or as JSON. set_agent_hooks_impl checks its arguments, changes one agent's settings file through
 * install_agent_hooks or remove_agent_hooks, then calls agents_status, so the reply comes from a
 * new look at the settings and not from the request. No state is kept here between calls.
 */
#include "core/agents/app_agent_hooks.h"

#include <system_error>

#include <fmt/format.h>

#include "core/agents/agent_hooks.h"
#include "core/agents/agent_paths.h"

namespace pivra {
namespace {

// Seconds. A permission entry carries it as "--wait 60", and its own timeout is 15 more, 75.
constexpr std::uint32_t kAppPermissionWait = 60;

bool is_directory(const std::optional<std::filesystem::path>& folder) {
    std::error_code ec;
    // The error_code overload gives false where the other would throw, so an unreadable folder
    // counts as not found, as does an absent path.
    return folder && std::filesystem::is_directory(*folder, ec);
}

bool installed(Agent agent) {
    const auto path = agent_settings_path(agent);
    return path && agent_hooks_installed(agent, *path);
}

} // namespace

nlohmann::ordered_json agents_status_json(const AgentsStatus& status) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["available"] = status.available;
    out["claude"] = status.claude;
    out["settings_file"] = status.settings_file ? nlohmann::ordered_json(*status.settings_file) : nullptr;
    out["codex"] = status.codex;
    out["codex_found"] = status.codex_found;
    out["gemini"] = status.gemini;
    out["gemini_found"] = status.gemini_found;
    return out;
}

AgentsStatus agents_status(const std::optional<std::filesystem::path>& cli_exe) {
    AgentsStatus status;
    status.available = cli_exe.has_value();
    status.claude = installed(Agent::claude);
    // The path is reported even before the file exists, so it says where the entries would go, not
    // that any are there.
    if (auto path = agent_settings_path(Agent::claude)) status.settings_file = path->string();
    status.codex = installed(Agent::codex);
    status.codex_found = is_directory(codex_home());
    status.gemini = installed(Agent::gemini);
    status.gemini_found = is_directory(gemini_home());
    return status;
}

Result<AgentsStatus> set_agent_hooks_impl(std::string_view name, bool enabled,
                                          const std::optional<std::filesystem::path>& cli_exe) {
    std::optional<Agent> agent;
    if (name == "claude") agent = Agent::claude;
    else if (name == "codex") agent = Agent::codex;
    else if (name == "gemini") agent = Agent::gemini;
    // Names are compared byte for byte, so "Claude" or " codex" ends here before any path is
    // looked up.
    if (!agent) return Error{fmt::format("unknown agent: {}", name)};

    const auto path = agent_settings_path(*agent);
    if (!path) return Error{"could not find that tool's settings folder"};

    if (enabled) {
        // Only switching on needs the program's path; hooks can still be removed when the tool is
        // gone.
        if (!cli_exe) return Error{"the pivra command-line tool is not installed with this copy of Pivra"};
        if (auto done = install_agent_hooks(*agent, *path, cli_exe->string(), kAppPermissionWait); !done) {
            return done.take_error();
        }
    } else if (auto removed = remove_agent_hooks(*agent, *path); !removed) {
        return removed.take_error();
    }
    return agents_status(cli_exe);
}

} // namespace pivra
