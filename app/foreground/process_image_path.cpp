/*
 * Reads the /proc link that names a process's program and takes off the mark the kernel adds once
 * that file has been removed.
 */
#include "app/foreground/process_image_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace pivra {

std::optional<std::string> process_image_path(std::uint32_t pid) {
  if (pid == 0) return std::nullopt;
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  // readlink cuts a long path without an error, so a completely filled buffer counts as a failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  std::string_view path(buffer, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted) {
    // The mark of a removed file, unless the file really has that name.
    struct stat running {}, named {};
    const std::string full(path);
    // stat on the /proc link reaches the running file even after its name is gone. Equal device
    // and inode mean the ending belongs to the real name.
    const bool same_file = ::stat(link.c_str(), &running) == 0 && ::stat(full.c_str(), &named) == 0 &&
                           running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!same_file) path.remove_suffix(kDeleted.size());
  }
  return std::string(path);
}

} // namespace pivra
