#pragma once
// Whether Codex CLI has its hooks switched off. Its config.toml is not parsed
// as TOML: a plain line scan is enough for the two keys that matter and
// gives the same answer whoever asks.

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

// True when config.toml in `folder` holds features.codex_hooks = false or
// features.hooks = false (as a [features] key or a dotted key). A missing
// file, or one that is not UTF-8, gives false. The file is Codex's: it is
// read as the program's own files are (a regular file, opened without
// blocking, at most kCodexConfigFileLimit); anything else is an error
// "could not read <path>: <reason>".
Result<bool> codex_hooks_disabled(const std::filesystem::path& folder);

// The scan itself, over the file's text.
bool codex_config_disables_hooks(std::string_view text);

} // namespace pivra
