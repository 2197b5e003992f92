/*
 * Takes a received file from its partial name to its final one. The partial name carries the
 * transfer id and can be read back from it; opening it empties what an earlier run left. When the
 * transfer is done, move_to_free_name caps the wanted name and tries numbered forms until a move
 * succeeds without replacing anything.
 */
#include "app/phone/received_file_paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text/unicode.h"
#include "phone/file_names.h"

namespace pivra {
namespace {

constexpr std::string_view kPartialSuffix = ".pivra-part";
constexpr std::size_t kLongestKeptExtension = 16;
constexpr int kLastResortTries = 1000;

Error system_error(int error) { return Error{std::strerror(error)}; }

// Looks at the name itself, so a dangling link counts as taken. The answer may be stale by the
// time of the move, which checks again.
bool is_free(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0;
}

// The folder's longest file name in bytes; 255 when the system does not say.
std::size_t name_limit(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0 || info.f_namemax == 0) return 255;
  return info.f_namemax;
}

// Moves without replacing: EEXIST when the target is taken.
int move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The kernel checks and renames in one step, so no other program can take the name in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a new link fails on a taken name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

} // namespace

std::filesystem::path partial_file_path(const std::filesystem::path& folder, std::string_view transfer_id) {
  std::string name = ".";
  name += transfer_id;
  name += kPartialSuffix;
  return folder / name;
}

std::optional<std::string> partial_file_transfer_id(std::string_view name) {
  // At least one byte of id is required: ".pivra-part" is 11 bytes, so a name of 12 or fewer has
  // none. ".ab12.pivra-part" has 16, and 16 - 1 - 11 leaves the 4 of "ab12".
  if (name.size() <= kPartialSuffix.size() + 1 || name.front() != '.' || !name.ends_with(kPartialSuffix))
    return std::nullopt;
  return std::string(name.substr(1, name.size() - 1 - kPartialSuffix.size()));
}

Result<OwnedFile> open_partial_file(const std::filesystem::path& path) {
  // Without blocking, so that a pipe at the name cannot hold the connection.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return system_error(errno);
  OwnedFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error(errno);
  // A pipe that has a reader does open, and is turned away here.
  if (!S_ISREG(info.st_mode)) return Error{"Not a regular file"};
  // The 0644 above applies just to a new file; one left over with 0755 becomes 0644 here.
  if ((info.st_mode & 0111) != 0 && ::fchmod(fd, info.st_mode & 0666) != 0) return system_error(errno);
  // Emptied here and not by an open flag, so that the type and mode are settled first.
  if (::ftruncate(fd, 0) != 0) return system_error(errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

std::string unlike_partial_file(std::string name) {
  if (name.size() >= kPartialSuffix.size() &&
      ascii_lower(std::string_view(name).substr(name.size() - kPartialSuffix.size())) == kPartialSuffix)
    name += '_';
  return name;
}

std::string capped_file_name(std::string_view name, std::size_t max_bytes) {
  // With a limit of 255 bytes the name itself gets 248.
  const std::size_t limit = max_bytes > kNumberRoom ? max_bytes - kNumberRoom : 1;
  if (name.size() <= limit) return std::string(name);
  std::string_view extension;
  const std::size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension, and the extension must leave the stem at
  // least one byte.
  if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= kLongestKeptExtension &&
      name.size() - dot < limit)
    extension = name.substr(dot);
  // 250 letters and ".txt" under a limit of 248 keep 244 letters and the extension.
  std::string stem(cut_to_bytes(name.substr(0, name.size() - extension.size()), limit - extension.size()));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  if (stem.empty()) stem = "file";
  return stem + std::string(extension);
}

Result<std::filesystem::path> move_to_free_name(const std::filesystem::path& partial, std::string_view name,
                                                std::uint64_t now) {
  const std::filesystem::path folder = partial.parent_path();
  const std::string capped = capped_file_name(name, name_limit(folder));
  // Nothing means the name was taken and the next should be tried; a success or another error ends
  // the search.
  auto try_move = [&](const std::filesystem::path& target) -> std::optional<Result<std::filesystem::path>> {
    const int error = move_no_replace(partial, target);
    if (error == 0) return Result<std::filesystem::path>(target);
    if (error == EEXIST) return std::nullopt;
    return Result<std::filesystem::path>(system_error(error));
  };
  for (std::uint32_t n = 1; n <= kLastNumberedName; ++n) {
    const std::filesystem::path candidate = folder / (n == 1 ? capped : numbered_file_name(capped, n));
    if (!is_free(candidate)) continue;
    if (auto moved = try_move(candidate)) return std::move(*moved);
  }
  // The cast drops the high 32 bits, and the unsigned counter wraps to 0 after its largest value.
  auto number = static_cast<std::uint32_t>(now);
  for (int tries = 0; tries < kLastResortTries; ++tries, ++number) {
    if (auto moved = try_move(folder / numbered_file_name(capped, number))) return std::move(*moved);
  }
  return system_error(EEXIST);
}

bool is_out_of_space(int error) { return error == ENOSPC || error == EDQUOT; }

} // namespace pivra
