/*
 * Derives the data folder from environment variables read through a lookup that the caller can
 * replace, as the tests do with a map. The first source that gives a value wins, and the path is
 * not checked for existence.
 */
#include "core/base/data_dir.h"

#include <cstdlib>

namespace pivra {
namespace {

// XDG treats an empty value like an unset one; so do we for the Linux-only
// fallbacks.
std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
    auto value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::optional<std::filesystem::path> app_data_folder(const EnvLookup& env) {
    // An empty APPDATA still counts as set, so data_dir then gives the relative path "Pivra".
    if (auto appdata = env("APPDATA")) return std::filesystem::path(*appdata);
    if (auto xdg = non_empty(env, "XDG_CONFIG_HOME")) return std::filesystem::path(*xdg);
    if (auto home = non_empty(env, "HOME")) return std::filesystem::path(*home) / ".config";
    return std::nullopt;
}

} // namespace

std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied, because a later change to the environment may invalidate getenv's pointer.
    return std::string(value);
}

std::optional<std::filesystem::path> data_dir(const EnvLookup& env) {
    if (auto explicit_dir = env("PIVRA_DATA_DIR")) return std::filesystem::path(*explicit_dir);
    if (auto base = app_data_folder(env)) return *base / "Pivra";
    return std::nullopt;
}

} // namespace pivra
