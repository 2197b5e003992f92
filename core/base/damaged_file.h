#pragma once
// A stored file that could not be read whole at start: what its store could
// not take would be gone at the next save, so the file is kept as
// "<name>.bak" first (keep_aside), and a line on standard error says why.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/read_file.h"

namespace pivra {

// `bytes`: what was read of it, when it was read; `why`: what was wrong.
// Writes "[pivra] {path}: {why}; a copy is kept as {backup}" (or why no copy
// could be kept).
void set_damaged_file_aside(const std::filesystem::path& path, std::optional<std::string_view> bytes, bool secret,
                            std::string_view why);

// The same for a stored file that could not be read at all; a missing file
// (or a missing folder on its path) is no damage and does nothing.
void set_unreadable_file_aside(const std::filesystem::path& path, const FileReadError& error, bool secret);

} // namespace pivra
