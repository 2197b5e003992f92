#pragma once
// Reading settings.json at start-up. Never fails: a missing, unreadable or
// damaged file ends in a usable record.

#include <filesystem>

#include "app/settings/settings.h"

namespace pivra {

// `path` is the data folder joined with "settings.json". Writes nothing but
// the "settings.json.bak" copy of a file that is not valid JSON.
Settings load_settings(const std::filesystem::path& path);

} // namespace pivra
