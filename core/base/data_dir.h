#pragma once
// The one data folder of both programs: PIVRA_DATA_DIR unchanged when it is
// set (even to an empty value), otherwise "Pivra" inside the user's
// application-data folder: APPDATA when set, else $XDG_CONFIG_HOME, else
// ~/.config. Nothing is created here.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pivra {

// Looks up an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> process_env(const char* name);

// nullopt when no folder can be derived (no APPDATA, no XDG_CONFIG_HOME and no
// HOME); callers report that in their own words.
std::optional<std::filesystem::path> data_dir(const EnvLookup& env = process_env);

} // namespace pivra
