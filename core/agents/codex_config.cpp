/*
 * Scans the text of a config.toml line by line for a setting that turns Codex hooks off.
 * codex_hooks_disabled reads the file and handles the failures, then passes the text to
 * codex_config_disables_hooks, which remembers the current section and joins it to each key, so
 * both spellings of a setting end up as one dotted name.
 */
#include "core/agents/codex_config.h"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/base/file_limits.h"
#include "core/base/read_file.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Brackets and spaces off both ends: "[features]" and "[[features]]" both
// name the section features.
std::string_view section_name(std::string_view line) {
    const auto is_edge = [](char c) { return c == '[' || c == ']' || c == ' '; };
    while (!line.empty() && is_edge(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_edge(line.back())) line.remove_suffix(1);
    return line;
}

} // namespace

bool codex_config_disables_hooks(std::string_view text) {
    std::string section;
    while (!text.empty()) {
        // A last line without a line feed gives npos: substr then takes the rest, and text becomes
        // empty, which ends the loop.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // A '#' inside quotes starts a comment all the same: the scan does not know quotes.
        line = trim_white_space(line.substr(0, line.find('#')));
        if (!line.empty() && line.front() == '[') {
            section = section_name(line);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(0, equals));
        const std::string_view value = trim_white_space(line.substr(equals + 1));
        // "hooks = false" under [features] and "features.hooks = false" above any section both
        // become features.hooks. Under [other] the dotted form becomes other.features.hooks and
        // does not match.
        const std::string full_key = section.empty() ? std::string(key) : section + "." + std::string(key);
        // The first match decides, whatever later lines say. The value must be the bare word
        // false.
        if ((full_key == "features.codex_hooks" || full_key == "features.hooks") && value == "false") return true;
    }
    return false;
}

Result<bool> codex_hooks_disabled(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "config.toml";
    auto text = read_whole_file(path, kCodexConfigFileLimit);
    if (!text) {
        // No file means nothing was switched off; other read failures are reported, since the
        // answer is then unknown.
        if (text.error().kind == FileReadError::Kind::missing) return false;
        return Error{fmt::format("could not read {}: {}", path.string(), text.error().text())};
    }
    if (!is_valid_utf8(*text)) return false;
    return codex_config_disables_hooks(*text);
}

} // namespace pivra
