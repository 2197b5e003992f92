#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pivra {

// The full path of a process's program file, from /proc/<pid>/exe; a file
// replaced or removed since the start keeps its old path. Nothing for pid 0,
// a process that has ended or one of another user.
std::optional<std::string> process_image_path(std::uint32_t pid);

} // namespace pivra
