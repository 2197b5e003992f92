#pragma once
// The command-line tool ships in "bin" beside pivra_app: bin/pivra, a
// regular file that may be executed. The build puts it there too.

#include <filesystem>
#include <functional>
#include <optional>

namespace pivra {

// Where the tool shipped with the application is, when it is there.
using CliExeFinder = std::function<std::optional<std::filesystem::path>()>;

// bin/pivra in the folder of `app_exe`, when it is a regular file with an
// execute permission.
std::optional<std::filesystem::path> cli_exe_beside(const std::filesystem::path& app_exe);

// The same beside the running program (/proc/self/exe); none when that
// cannot be read.
std::optional<std::filesystem::path> cli_exe_path();

} // namespace pivra
