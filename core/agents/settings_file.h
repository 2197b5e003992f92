#pragma once
// Reading an agent's settings file leniently and writing it back safely. The
// file belongs to the user and the agent: every key keeps its value and its
// position (objects keep insertion order); only the way it was spaced and
// how numbers were spelled is lost.
//
// Writing copies the old file to "<name>.pivra-backup", writes the new text
// to "<name>.pivra-tmp" and moves that over the file, so the file holds
// either its old or its new content whatever fails. A settings file that is
// a symbolic link is written through to its target (the link stays), and the
// new file keeps the old one's permission bits.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/result.h"

namespace pivra {

// A missing file, or one holding only white space, reads as an empty object.
// Leading byte-order marks are dropped; a repeated key keeps its last value.
// Errors: "could not read {}: {}" (path, system error) and
// "{} is not valid JSON ({}); fix it first (comments are not supported), nothing was changed".
Result<nlohmann::ordered_json> read_settings_json(const std::filesystem::path& path);

// Two-space pretty JSON with a final line feed, UTF-8 without a byte-order mark.
std::string render_settings_json(const nlohmann::ordered_json& value);

// Errors: the system's error text alone (creating folders, writing the
// temporary file), "could not back up {}: {}", "could not write {}: {}".
Result<void> write_settings_json(const std::filesystem::path& path, const nlohmann::ordered_json& value);

// The path with `suffix` appended to its last component ("settings.json" ->
// "settings.json.pivra-backup").
std::filesystem::path append_to_path(const std::filesystem::path& path, std::string_view suffix);

} // namespace pivra
