#pragma once
// Replacing a state file so that a reader (or a crash) sees either the old
// text or the new one, never a mix: the bytes go to a sibling whose name ends
// "json.tmp", are flushed to disk, and the sibling is renamed over the file.

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

// The temporary sibling: the file's extension replaced by "json.tmp"
// ("settings.json" -> "settings.json.tmp", "notes" -> "notes.json.tmp").
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Writes `bytes` to the temporary sibling, flushes it, then renames it over
// `path`. With `secret` the temporary file (and so the final one) gets mode
// 0600 whatever the umask. Parent folders are not created. On failure the old
// file is untouched; a temporary file that was written may remain.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool secret);

} // namespace pivra
