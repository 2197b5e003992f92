/*
 * Finds each agent's folder from its own environment variable first and from the home folder
 * second, then appends the settings file name. Nothing is cached, so a change to the environment
 * shows at the next call, and an empty optional is passed up when neither source gives a folder.
 */
#include "core/agents/agent_paths.h"

#include <cstdlib>

namespace pivra {
namespace {

std::optional<std::filesystem::path> set_variable(const char* name) {
    const char* value = std::getenv(name);
    // The null test must come first, as the second one reads the first character.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

std::optional<std::filesystem::path> user_home() {
    const char* value = std::getenv("USERPROFILE");
    // Tests for null only, unlike set_variable, so an empty USERPROFILE is kept and ends in no
    // home on the next line.
    if (value == nullptr) value = std::getenv("HOME");
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> claude_home() {
    if (auto folder = set_variable("CLAUDE_CONFIG_DIR")) return folder;
    if (auto home = user_home()) return *home / ".claude";
    return std::nullopt;
}

std::optional<std::filesystem::path> codex_home() {
    if (auto folder = set_variable("CODEX_HOME")) return folder;
    if (auto home = user_home()) return *home / ".codex";
    return std::nullopt;
}

std::optional<std::filesystem::path> gemini_home() {
    // The variable names the parent folder, so ".gemini" is appended here too, whereas the other
    // two agents' variables name the folder itself.
    if (auto parent = set_variable("GEMINI_CLI_HOME")) return *parent / ".gemini";
    if (auto home = user_home()) return *home / ".gemini";
    return std::nullopt;
}

std::optional<std::filesystem::path> agent_home(Agent agent) {
    return agent == Agent::gemini ? gemini_home() : codex_home();
}

std::optional<std::filesystem::path> agent_settings_path(Agent agent) {
    switch (agent) {
    case Agent::claude:
        if (auto folder = claude_home()) return *folder / "settings.json";
        return std::nullopt;
    case Agent::codex:
        if (auto folder = codex_home()) return *folder / "hooks.json";
        return std::nullopt;
    case Agent::gemini:
        if (auto folder = gemini_home()) return *folder / "settings.json";
        return std::nullopt;
    }
    // Reached only with a value outside the three enumerators.
    return std::nullopt;
}

} // namespace pivra
