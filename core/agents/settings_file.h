#pragma once
// Reading an agent's settings file leniently and writing it back safely. The
// file belongs to the user and the agent: every key keeps its value and its
// position (objects keep insertion order), and every number its text; only
// the spacing (and the escapes chosen in strings) is written anew.
//
// Writing copies the old file to "<name>.pivra-backup" and then replaces the
// file, each through the atomic writer (atomic_file.h: a new temporary
// sibling under a random name made with O_EXCL|O_NOFOLLOW, flushed and
// renamed), so the file holds its old or its new content and the backup is
// whole or absent, whatever stops the writer; nothing standing in the folder
// is ever opened in their place. A settings file that is a symbolic link is
// written through to its target (the link stays), and the new file keeps
// the old one's permission bits.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/result.h"

namespace pivra {

// A missing file, or one holding only white space, reads as an empty object.
// Numbers are kept as their text (json_number_text.h).
// Leading byte-order marks are dropped; a repeated key keeps its last value.
// Errors: "could not read {}: {}" (path, system error) and
// "{} is not valid JSON ({}); fix it first (comments are not supported), nothing was changed".
Result<nlohmann::ordered_json> read_settings_json(const std::filesystem::path& path);

// Two-space pretty JSON with a final line feed, UTF-8 without a byte-order mark.
std::string render_settings_json(const nlohmann::ordered_json& value);

// Errors: the system's error text alone (creating folders),
// "could not back up {}: {}", "could not write {}: {}".
Result<void> write_settings_json(const std::filesystem::path& path, const nlohmann::ordered_json& value);

// The steps of write_settings_json after which a stopped writer leaves the
// files in a different state. Tests install an observer that ends the
// process at one of them; programs never do.
enum class SettingsWriteStep { backup_placed, file_placed };
using SettingsWriteObserver = void (*)(SettingsWriteStep step);
void set_settings_write_observer(SettingsWriteObserver observer);

// The path with `suffix` appended to its last component ("settings.json" ->
// "settings.json.pivra-backup").
std::filesystem::path append_to_path(const std::filesystem::path& path, std::string_view suffix);

} // namespace pivra
