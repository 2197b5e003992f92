#pragma once
// Reading settings.json at start-up. Never fails: a missing, unreadable or
// damaged file ends in a usable record.

#include <filesystem>

#include "app/settings/settings.h"

namespace pivra {

// `path` is the data folder joined with "settings.json"; a link at that name
// is not followed. Writes nothing but "settings.json.bak": a copy of a file
// that is not read whole (not UTF-8, not JSON, not an object, keys that went
// back to their defaults, or a file too large to read), before the next save
// replaces it.
Settings load_settings(const std::filesystem::path& path);

} // namespace pivra
