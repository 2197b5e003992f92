#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pivra {

// The whole content of a file, or nullopt with the errno value in `error`
// (when given). Never throws; a folder at the path is an error (EISDIR).
std::optional<std::string> read_whole_file(const std::filesystem::path& path, int* error = nullptr);

} // namespace pivra
