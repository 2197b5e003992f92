#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pivra {

// The whole content of a file, or nullopt with the errno value in `error`
// (when given). Never throws; a folder at the path is an error (EISDIR).
std::optional<std::string> read_whole_file(const std::filesystem::path& path, int* error = nullptr);

// A file that another program may have put in our way: opened without
// blocking (a FIFO never stalls the reader), read only when it is a regular
// file (EINVAL otherwise) of at most `max_bytes` (EFBIG when larger).
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                             int* error = nullptr);

} // namespace pivra
