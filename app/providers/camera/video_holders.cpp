/*
 * Finds a device's users by comparing link targets as text. video_nodes() gives the absolute paths
 * to look for, and video_holders() walks the numeric entries of `proc`, reading the links in each
 * one's fd folder until one equals a node's path. A process whose fd folder cannot be opened is
 * passed over without an error.
 */
#include "app/providers/camera/video_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <string_view>

#include "core/base/read_file.h"

namespace pivra {
namespace {

// The whole name must be a decimal number: "123" gives 123, while "self", "12a", "0" and numbers
// beyond 32 bits give none.
std::optional<std::uint32_t> pid_of(std::string_view name) {
  std::uint32_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid == 0) return std::nullopt;
  return pid;
}

std::optional<std::string> link_target(int folder, const char* name) {
  char buffer[4096];
  const ssize_t length = ::readlinkat(folder, name, buffer, sizeof buffer);
  // readlinkat() cuts a long target without saying so, so a completely filled buffer counts as a
  // failure. It writes no final zero either, hence the explicit length below.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool holds_any(const std::filesystem::path& fds, const std::set<std::string, std::less<>>& nodes) {
  const int folder = ::open(fds.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  // On success the listing owns the descriptor and closedir() closes both; on failure the
  // descriptor is still ours to close.
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    ::close(folder);
    return false;
  }
  bool held = false;
  while (!held) {
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    if (entry->d_name[0] == '.') continue;
    std::optional<std::string> target = link_target(::dirfd(listing), entry->d_name);
    held = target && nodes.count(*target);
  }
  ::closedir(listing);
  return held;
}

// The exe link "/usr/bin/zoom (deleted)" gives "zoom". When the link cannot be read, the name
// comes from comm, without its final newline; when both fail, the name is empty and the process is
// still listed.
std::string program_of(const std::filesystem::path& process) {
  if (std::optional<std::string> exe = link_target(AT_FDCWD, (process / "exe").c_str())) {
    // A replaced program file reads "<path> (deleted)".
    std::string_view path = *exe;
    if (path.ends_with(" (deleted)")) path.remove_suffix(10);
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!name.empty()) return std::string(name);
  }
  Result<std::string, FileReadError> comm = read_whole_file(process / "comm", 64);
  if (!comm) return "";
  std::string name = std::move(*comm);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

} // namespace

std::vector<std::filesystem::path> video_nodes(const std::filesystem::path& dev) {
  std::vector<std::filesystem::path> nodes;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(dev, error);
  // The error_code overloads keep a missing or unreadable folder from throwing: the loop ends and
  // the nodes found so far are returned.
  for (std::filesystem::directory_iterator it(absolute, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("video")) nodes.push_back(it->path());
  }
  // Byte order, so "video10" comes before "video2".
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

std::vector<VideoHolder> video_holders(const std::vector<std::filesystem::path>& nodes,
                                       const std::filesystem::path& proc) {
  std::vector<VideoHolder> holders;
  if (nodes.empty()) return holders;
  std::set<std::string, std::less<>> targets;
  for (const std::filesystem::path& node : nodes) targets.insert(node.string());
  DIR* processes = ::opendir(proc.c_str());
  if (!processes) return holders;
  while (const dirent* entry = ::readdir(processes)) {
    std::optional<std::uint32_t> pid = pid_of(entry->d_name);
    if (!pid) continue;
    const std::filesystem::path process = proc / entry->d_name;
    if (!holds_any(process / "fd", targets)) continue;
    holders.push_back(VideoHolder{*pid, program_of(process)});
  }
  ::closedir(processes);
  std::sort(holders.begin(), holders.end(), [](const VideoHolder& a, const VideoHolder& b) { return a.pid < b.pid; });
  return holders;
}

} // namespace pivra
