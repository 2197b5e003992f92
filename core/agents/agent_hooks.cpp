/*
 * Each operation reads the settings file into JSON, edits our hook entries in memory and writes
 * the result back, so an error on the way leaves the file as it was. Removing and repointing share
 * change_hooks, which skips the write when nothing changed; installing has its own sequence
 * because it always writes. Which entries count as ours is decided by agent_hook_rule, or by
 * hook_entry_runs where one copy's executable matters.
 */
#include "core/agents/agent_hooks.h"

#include "core/agents/hook_entries.h"
#include "core/agents/settings_file.h"

namespace pivra {
namespace {

using json = nlohmann::ordered_json;

// Only a real boolean false counts: a missing key, a value that is not an object, or "enabled"
// holding the string "false" all give false here. The type check must come before get<bool>, which
// throws on other types.
bool holds_enabled_false(const json& settings, std::string_view key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_object()) return false;
    const auto enabled = found->find("enabled");
    return enabled != found->end() && enabled->is_boolean() && !enabled->get<bool>();
}

// Reads the file, lets `change` edit it, and writes it back only when it
// says some entries changed.
template <class Change>
Result<std::size_t> change_hooks(const std::filesystem::path& settings_path, Change change) {
    auto settings = read_settings_json(settings_path);
    if (!settings) return settings.take_error();
    Result<std::size_t> changed = change(*settings);
    if (!changed) return changed.take_error();
    // A count of zero leaves the file untouched, which keeps the user's formatting and avoids
    // creating a missing file.
    if (*changed > 0) {
        if (auto written = write_settings_json(settings_path, *settings); !written) return written.take_error();
    }
    return *changed;
}

} // namespace

bool agent_hooks_installed(Agent agent, const std::filesystem::path& settings_path) {
    auto settings = read_settings_json(settings_path);
    if (!settings) return false;
    return hooks_installed(*settings, agent_hook_events(agent), agent_hook_rule(agent));
}

bool gemini_hooks_disabled(const std::filesystem::path& settings_path) {
    auto settings = read_settings_json(settings_path);
    // find on a JSON value that is not an object finds nothing, but the check here makes the
    // answer for such a file plain: not disabled.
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
    // Old entries go first, so that installing twice does not double them and a changed exe or
    // wait time takes effect. Stripping after adding would take out the new entries too.
    strip_hook_entries(*settings, agent_hook_rule(agent));
    // If adding fails, the old entries are already gone from the JSON in memory, but returning
    // before the write keeps them in the file.
    if (auto added = add_hook_entries(*settings, *entries); !added) return added.take_error();
    return write_settings_json(settings_path, *settings);
}

Result<std::size_t> remove_agent_hooks(Agent agent, const std::filesystem::path& settings_path) {
    return change_hooks(settings_path, [agent](nlohmann::ordered_json& settings) -> Result<std::size_t> {
        return strip_hook_entries(settings, agent_hook_rule(agent));
    });
}

Result<std::size_t> repoint_agent_hooks(Agent agent, const std::filesystem::path& settings_path,
                                        std::string_view exe) {
    return change_hooks(settings_path, [agent, exe](nlohmann::ordered_json& settings) {
        return repoint_hook_entries(settings, agent, exe);
    });
}

Result<std::size_t> remove_agent_hooks_of(Agent agent, const std::filesystem::path& settings_path,
                                          std::string_view exe) {
    return change_hooks(settings_path, [agent, exe](nlohmann::ordered_json& settings) -> Result<std::size_t> {
        // Narrower than the rule in remove_agent_hooks: an entry must run this exe to be removed.
        return strip_hook_entries(settings, [agent, exe](const json& entry) { return hook_entry_runs(agent, entry, exe); });
    });
}

} // namespace pivra
