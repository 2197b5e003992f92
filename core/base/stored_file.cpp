/*
 * Decides which file a stored path really stands for and saves to it with owner-only access. A
 * save makes the missing parent folders, resolves a permitted link, then hands the bytes to the
 * atomic writer; the first failure ends it with the system's message.
 */
#include "core/base/stored_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "core/base/atomic_file.h"

namespace pivra {
namespace {

Error system_reason(int code) { return Error{std::generic_category().message(code)}; }

} // namespace

std::filesystem::path stored_file_target(const std::filesystem::path& path) {
  struct stat at_name {};
  // lstat looks at the name itself; stat would follow the link and never report one.
  if (::lstat(path.c_str(), &at_name) != 0 || !S_ISLNK(at_name.st_mode)) return path;
  // realpath allocates the result with malloc, hence free as the deleter. It fails for a dangling
  // link, which leaves the path as it was.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return path;
  struct stat target {};
  if (::lstat(resolved.get(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_uid != ::geteuid()) {
    return path;
  }
  return std::filesystem::path(resolved.get());
}

// Walks up from `folder` to the nearest existing ancestor, collecting what is missing, then
// creates it from the outermost inwards. Existing folders keep their mode. A relative path ends
// the walk when its parent becomes empty.
Status make_private_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return system_reason(ENOTDIR);
      break;
    }
    if (errno != ENOENT) return system_reason(errno);
    missing.push_back(at);
    // The root is its own parent, so the walk would otherwise never end.
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST means that someone else made the folder since the walk, which serves as well.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return system_reason(errno);
  }
  return {};
}

Status save_stored_file(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) {
    Status folders = make_private_folders(path.parent_path());
    if (!folders) return folders;
  }
  std::optional<AtomicWriteFailure> failed = try_write_file_atomic(stored_file_target(path), bytes, /*secret=*/true);
  if (failed) return system_reason(failed->code);
  return {};
}

} // namespace pivra
