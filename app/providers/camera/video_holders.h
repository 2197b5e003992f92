#pragma once
// Which processes hold a video device open: the video nodes ("video0", ...)
// of the device folder, and the processes with one of them among their open
// files (/proc/<pid>/fd). Only this user's processes can be seen; processes
// that end during the scan are passed over.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pivra {

struct VideoHolder {
  std::uint32_t pid = 0;
  std::string program;  // the program file's name, else the process's own name
  bool operator==(const VideoHolder&) const = default;
};

// The "video*" entries of `dev`, as absolute paths.
std::vector<std::filesystem::path> video_nodes(const std::filesystem::path& dev);

// The processes holding any of `nodes`, by pid.
std::vector<VideoHolder> video_holders(const std::vector<std::filesystem::path>& nodes,
                                       const std::filesystem::path& proc = "/proc");

} // namespace pivra
