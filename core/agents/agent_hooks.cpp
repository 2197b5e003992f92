#include "core/agents/agent_hooks.h"

#include "core/agents/hook_entries.h"
#include "core/agents/settings_file.h"

namespace pivra {
namespace {

using json = nlohmann::ordered_json;

bool holds_enabled_false(const json& settings, std::string_view key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_object()) return false;
    const auto enabled = found->find("enabled");
    return enabled != found->end() && enabled->is_boolean() && !enabled->get<bool>();
}

} // namespace

bool agent_hooks_installed(Agent agent, const std::filesystem::path& settings_path) {
    auto settings = read_settings_json(settings_path);
    if (!settings) return false;
    return hooks_installed(*settings, agent_hook_events(agent), agent_hook_rule(agent));
}

bool gemini_hooks_disabled(const std::filesystem::path& settings_path) {
    auto settings = read_settings_json(settings_path);
    if (!settings || !settings->is_object()) return false;
    return holds_enabled_false(*settings, "hooksConfig") || holds_enabled_false(*settings, "hooks");
}

Result<void> install_agent_hooks(Agent agent, const std::filesystem::path& settings_path,
                                              std::string_view exe, std::uint32_t wait_seconds) {
    auto settings = read_settings_json(settings_path);
    if (!settings) return settings.take_error();
    if (!settings->is_object()) {
        return Error{agent == Agent::codex ? "the hooks file is not a JSON object"
                                           : "the settings file is not a JSON object"};
    }
    auto entries = build_hook_entries(agent, exe, wait_seconds);
    if (!entries) return entries.take_error();
    strip_hook_entries(*settings, agent_hook_rule(agent));
    if (auto added = add_hook_entries(*settings, *entries); !added) return added.take_error();
    return write_settings_json(settings_path, *settings);
}

Result<std::size_t> remove_agent_hooks(Agent agent, const std::filesystem::path& settings_path) {
    auto settings = read_settings_json(settings_path);
    if (!settings) return settings.take_error();
    const std::size_t removed = strip_hook_entries(*settings, agent_hook_rule(agent));
    if (removed > 0) {
        if (auto written = write_settings_json(settings_path, *settings); !written) return written.take_error();
    }
    return removed;
}

} // namespace pivra
